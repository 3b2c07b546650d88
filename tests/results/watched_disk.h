// A SQLite VFS over the system's that watches what reaches the disk: the
// bytes written to a WAL since its last sync, the WAL's syncs, and on
// request every write failing as on a full disk. Registered under the name
// "watched"; one at a time, for the store's tests.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace souradnice::results::watched_disk {

// Counts only writes that succeeded, over all logs opened through this VFS together. Log writes of
// 32 and 4096 bytes leave 4128 here, and the next successful sync of a log brings it back to 0.
inline std::atomic<long> unsynced_log_bytes{0};
inline std::atomic<int> log_syncs{0};
// While true, write fails for databases, journals and logs alike, but reads, truncations and syncs
// still reach the real file. It stays set until a test clears it.
inline std::atomic<bool> full{false};

// SQLite allocates one block per open file: this struct first, the system's own file object right
// behind it. base must stay the first member, because of() casts SQLite's pointer straight to
// File.
struct File {
    sqlite3_file base;
    bool log;
    // The address just past this struct; install() enlarges szOsFile so that the space exists.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// A null name asks for the default VFS. That stays the system's because install() registers
// without becoming the default; otherwise open would end up calling itself.
inline sqlite3_vfs* system_vfs() { return sqlite3_vfs_find(nullptr); }
inline File& of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
inline sqlite3_file* real(sqlite3_file* f) { return of(f).real(); }

inline int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); }
inline int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    // Returns before the real write, so nothing lands in the file and the byte count stays as it
    // was.
    if (full) return SQLITE_FULL;
    const int rc = real(f)->pMethods->xWrite(real(f), b, n, at);
    if (rc == SQLITE_OK && of(f).log) unsynced_log_bytes += n;
    return rc;
}
inline int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
inline int sync(sqlite3_file* f, int flags) {
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    // A failed sync leaves the count standing: those bytes are still not known to be on the disk.
    if (rc == SQLITE_OK && of(f).log) {
        unsynced_log_bytes = 0;
        ++log_syncs;
    }
    return rc;
}
inline int file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
inline int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
inline int reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
inline int sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** at) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, at);
}
inline int shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
inline void shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int shm_unmap(sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
// No memory mapping: every page goes through read and write above.
inline int fetch(sqlite3_file*, sqlite3_int64, int, void** at) {
    *at = nullptr;
    // Success with a null pointer tells SQLite that no mapping is available, and it falls back to
    // xRead.
    return SQLITE_OK;
}
// fetch hands out no pointer, so there is nothing to release.
inline int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Filled by position, so the order must be that of sqlite3_io_methods. Version 3 declares the
// shared memory methods, which a WAL needs, and the fetch pair.
inline const sqlite3_io_methods methods = {3, close, read, write, truncate, sync, file_size, lock, unlock,
                                           reserved, control, sector, device, shm_map, shm_lock, shm_barrier,
                                           shm_unmap, fetch, unfetch};

inline int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    File& file = of(f);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open, so it is null
    // until the real file is open.
    file.base.pMethods = nullptr;
    // The kind of file comes from SQLite's open flags, not from its name.
    file.log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = system_vfs()->xOpen(system_vfs(), name, file.real(), flags, out);
    if (rc == SQLITE_OK && file.real()->pMethods) file.base.pMethods = &methods;
    return rc;
}

// Registers the VFS once; its name for StoreOptions::vfs.
inline const char* install() {
    // Static because SQLite keeps the pointer it is given. Whatever is not replaced below, such as
    // deleting files or resolving paths, stays the system's.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs copy = *system_vfs();
        copy.zName = "watched";
        copy.szOsFile = static_cast<int>(sizeof(File)) + system_vfs()->szOsFile;
        copy.xOpen = open;
        copy.pNext = nullptr;
        return copy;
    }();
    // A static initialiser, so later calls do not register again. The 0 keeps this VFS from
    // becoming the default: a connection must ask for it by name.
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    (void)registered;
    return "watched";
}

}  // namespace souradnice::results::watched_disk
