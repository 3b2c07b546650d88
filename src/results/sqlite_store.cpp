/*
 * Keeps reading passes and the class code in one SQLite file. The constructor creates the file if
 * needed, sets the connection up and brings the tables to schema_version in one transaction. After
 * that add, all, clear and the two class code methods each hold mutex_ while they use the shared
 * connection db_. add splits a result into one passes row and its answers rows, and all joins them
 * back. Statement and exec turn SQLite's error codes into StoreError.
 */
#include "results/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace souradnice::results {
namespace {

// Each version's step from the one before; a file's user_version says how
// many of them it has taken.
constexpr const char* migrations[] = {
    // 1: the results of reading passes, one row per answer.
    R"(CREATE TABLE settings(
           key TEXT PRIMARY KEY,
           value TEXT NOT NULL) WITHOUT ROWID;
       CREATE TABLE passes(
           id INTEGER PRIMARY KEY,
           report TEXT NOT NULL UNIQUE,
           device TEXT NOT NULL,
           name TEXT NOT NULL,
           class_code TEXT NOT NULL,
           pass INTEGER NOT NULL,
           seconds INTEGER NOT NULL,
           received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')));
       CREATE TABLE answers(
           pass_id INTEGER NOT NULL REFERENCES passes(id) ON DELETE CASCADE,
           letter TEXT NOT NULL,
           x TEXT NOT NULL,
           y TEXT NOT NULL,
           right_x INTEGER NOT NULL,
           right_y INTEGER NOT NULL,
           PRIMARY KEY(pass_id, letter)) WITHOUT ROWID;)",
};
// Entry v takes a file from version v to v + 1. A schema change is a new entry at the end together
// with a higher schema_version; files that have already taken a step do not run it again.
static_assert(std::size(migrations) == SqliteStore::schema_version);

}  // namespace

// A prepared statement, finalized when it goes out of scope. Every value from
// outside reaches SQL through a bound parameter.
class SqliteStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A throw here skips the destructor, but a failed prepare leaves stmt_ null, so there is
        // nothing to finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int at, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the letter's
        // string in add may be gone before step runs. Parameters count from 1, columns from 0.
        if (sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail("bind");
        return *this;
    }
    Statement& bind(int at, int value) {
        if (sqlite3_bind_int(stmt_, at, value) != SQLITE_OK) fail("bind");
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail("step");
        return false;
    }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The text is fetched before its length, since sqlite3_column_text may convert the value
        // and so change the byte count. NULL reads as an empty string.
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    // Ready to run again with new values.
    void reset() {
        sqlite3_reset(stmt_);
        // sqlite3_reset alone keeps the old values. Once cleared, a parameter that is not bound
        // again is NULL, which the NOT NULL columns refuse instead of storing the previous row's
        // value.
        sqlite3_clear_bindings(stmt_);
    }

private:
    [[noreturn]] void fail(const char* what) const {
        // sqlite3_errmsg describes the connection's latest call, so it is read before anything
        // else uses db_.
        throw StoreError(std::string("results database: ") + what + ": " + sqlite3_errmsg(db_));
    }
    // Borrowed from the store: a Statement has to be gone before the connection is closed.
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::filesystem::path default_data_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over like an unset one. With XDG_DATA_HOME=/data the
    // folder is /data/souradnice.
    if (data && *data == '/') return std::filesystem::path(data) / "souradnice";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "souradnice";
    throw StoreError("no folder for the results: neither XDG_DATA_HOME nor HOME is set");
}

SqliteStore::SqliteStore(const std::filesystem::path& file) {
    // Pupils' names are personal data: the folder and the file are the
    // teacher's alone (SQLite gives its -wal and -shm files the file's mode).
    std::error_code error;
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent folder to make. A folder that already exists keeps its
    // permissions.
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) throw StoreError("results database: cannot make " + folder.string() + ": " + error.message());
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    // Creating the file here gives it mode 0600 from the start, and SQLite then opens it without
    // its own create flag. The descriptor is closed before SQLite opens the file, because closing
    // one drops the process's POSIX locks on that file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError("results database: cannot open " + file.string() + ": " + std::strerror(errno));
    ::close(fd);

    // NOMUTEX turns off SQLite's own locking of the connection, so methods that use db_ must hold
    // mutex_.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails; its message is copied
        // before the close that frees it.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("results database: cannot open " + file.string() + ": " + why);
    }
    // The destructor does not run when a constructor throws, so the catch closes db_. The
    // Statements inside the block are finalized by then, which sqlite3_close needs in order to
    // succeed.
    try {
        // Waits up to five seconds for another connection's lock before a call fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        {
            Statement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal.step() || wal.text(0) != "wal")
                throw StoreError("results database: " + file.string() + " cannot be kept in WAL mode");
        }
        // FULL: a commit is on the disk before add() returns, even across a
        // power cut. secure_delete: deleted rows are overwritten, not left
        // in free pages.
        exec("PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA foreign_keys=ON");

        // Takes the write lock before the version is read. If two programs open a new file
        // together, the second waits, then finds the tables made and skips the step.
        exec("BEGIN IMMEDIATE");
        Statement version(db_, "PRAGMA user_version");
        version.step();
        const int found = version.integer(0);
        if (found > schema_version) {
            exec("ROLLBACK");
            throw StoreError("results database: " + file.string() + " has schema version " +
                             std::to_string(found) + ", newer than this program's " +
                             std::to_string(schema_version));
        }
        // A new file has user_version 0, so it runs migrations[0] and is then marked 1; a file
        // already at 1 runs none. Tables and version commit together, so a failed step leaves the
        // file at its old version.
        for (int v = found; v < schema_version; ++v) exec(migrations[v]);
        exec(("PRAGMA user_version=" + std::to_string(schema_version)).c_str());
        exec("COMMIT");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::exec(const char* sql) {
    char* message = nullptr;
    // sqlite3_exec runs the statements in the string one after another and stops at the first that
    // fails. Its message is SQLite's memory, copied before it is freed.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw StoreError("results database: " + why);
    }
}

// Returns false, with nothing stored, when a report with this id is already kept. r.received is
// ignored: the column's default stamps the time in UTC, and all turns it into local time.
bool SqliteStore::add(const PassResult& r) {
    std::lock_guard lock(mutex_);
    // Stands outside the try, since a BEGIN that fails leaves no transaction to roll back.
    exec("BEGIN IMMEDIATE");
    try {
        Statement pass(db_,
                       "INSERT INTO passes(report, device, name, class_code, pass, seconds) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(report) DO NOTHING");
        pass.bind(1, r.id).bind(2, r.device).bind(3, r.name).bind(4, r.class_code).bind(5, r.pass).bind(6, r.seconds);
        pass.step();
        // DO NOTHING is no error for SQLite, so a repeated report shows only as zero changed rows.
        if (sqlite3_changes(db_) == 0) {
            exec("ROLLBACK");
            return false;
        }
        // Read only after a real insert, since a skipped one would leave the id of an earlier row
        // here.
        const int pass_id = static_cast<int>(sqlite3_last_insert_rowid(db_));
        Statement answer(db_,
                         "INSERT INTO answers(pass_id, letter, x, y, right_x, right_y) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        for (const Answer& a : r.answers) {
            answer.bind(1, pass_id).bind(2, std::string(1, a.letter)).bind(3, a.x).bind(4, a.y);
            answer.bind(5, a.right_x).bind(6, a.right_y);
            answer.step();
            answer.reset();
        }
        exec("COMMIT");
    } catch (...) {
        // Calls SQLite directly and ignores the result, because exec could throw and hide the
        // error that led here.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

std::vector<PassResult> SqliteStore::all() {
    std::lock_guard lock(mutex_);
    std::vector<PassResult> results;
    Statement rows(db_,
                   "SELECT p.id, p.report, p.device, p.name, p.class_code, p.pass, p.seconds, "
                   "datetime(p.received, 'localtime'), a.letter, a.x, a.y, a.right_x, a.right_y "
                   "FROM passes p JOIN answers a ON a.pass_id = p.id ORDER BY p.id, a.letter");
    // Rows come sorted by pass, so a changed id starts a new result. Ids given by SQLite start at
    // 1, so the first row differs from -1 and results.back() below has an element.
    int current = -1;
    while (rows.step()) {
        if (rows.integer(0) != current) {
            current = rows.integer(0);
            PassResult& r = results.emplace_back();
            r.id = rows.text(1);
            r.device = rows.text(2);
            r.name = rows.text(3);
            r.class_code = rows.text(4);
            r.pass = rows.integer(5);
            r.seconds = rows.integer(6);
            r.received = rows.text(7);
        }
        const std::string letter = rows.text(8);
        results.back().answers.push_back(
            {letter.empty() ? '?' : letter[0], rows.text(9), rows.text(10), rows.integer(11), rows.integer(12)});
    }
    return results;
}

std::optional<std::string> SqliteStore::class_code() {
    std::lock_guard lock(mutex_);
    Statement code(db_, "SELECT value FROM settings WHERE key = 'class_code'");
    // No row means that no code has been set yet.
    if (!code.step()) return std::nullopt;
    return code.text(0);
}

void SqliteStore::set_class_code(const std::string& code) {
    std::lock_guard lock(mutex_);
    // The key is the table's primary key, so a second call replaces the value instead of adding a
    // row.
    Statement set(db_,
                  "INSERT INTO settings(key, value) VALUES('class_code', ?1) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    set.bind(1, code);
    set.step();
}

void SqliteStore::clear() {
    std::lock_guard lock(mutex_);
    // The settings table is left alone, so the class code outlives a clear.
    exec("BEGIN IMMEDIATE; DELETE FROM answers; DELETE FROM passes; COMMIT");
    // The deleted pages still stand in the WAL's earlier frames and in free
    // pages of the file: move everything into the file, rebuild it without
    // free pages, and empty the WAL, so the names are gone from every file.
    const auto checkpoint = [this] {
        int log = 0;
        int done = 0;
        // Fails as busy if another connection is still using the WAL after the timeout. The
        // deletion is already committed when this throws.
        if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done) != SQLITE_OK)
            throw StoreError(std::string("results database: checkpoint: ") + sqlite3_errmsg(db_));
    };
    checkpoint();
    // VACUUM cannot run inside a transaction, so it follows the COMMIT. In WAL mode the rebuilt
    // pages go through the WAL too, hence the second checkpoint.
    exec("VACUUM");
    checkpoint();
}

}  // namespace souradnice::results
