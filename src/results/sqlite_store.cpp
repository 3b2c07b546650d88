#include "results/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace souradnice::results {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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
    // 2: lessons. The rows before belong to a lesson of their code, dated by
    // its first result; the class code set is the current lesson's.
    R"(CREATE TABLE lessons(
           id INTEGER PRIMARY KEY AUTOINCREMENT,
           code TEXT NOT NULL,
           started TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')));
       ALTER TABLE passes ADD COLUMN lesson INTEGER REFERENCES lessons(id);
       INSERT INTO lessons(code, started)
           SELECT class_code, min(received) FROM passes GROUP BY class_code ORDER BY min(received), min(id);
       INSERT INTO lessons(code)
           SELECT value FROM settings WHERE key = 'class_code' AND value NOT IN (SELECT code FROM lessons);
       UPDATE passes SET lesson = (SELECT id FROM lessons WHERE code = passes.class_code);
       INSERT INTO settings(key, value)
           SELECT 'lesson', (SELECT id FROM lessons WHERE code = s.value) FROM settings s WHERE s.key = 'class_code';
       DELETE FROM settings WHERE key = 'class_code';
       CREATE INDEX passes_by_lesson ON passes(lesson, id);)",
};
// Entry v takes a file from version v to v + 1. A schema change is a new entry at the end together
// with a higher schema_version; files that have already taken a step do not run it again.
static_assert(std::size(migrations) == SqliteStore::schema_version);

// A failure of SQLite, with its code: a lock, a full disk and a damaged file
// are each answered in their own way.
struct SqlFailure : StoreError {
    SqlFailure(const std::string& what, int code) : StoreError(what), code(code) {}
    int code;
    bool locked() const { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }
    bool damage() const { return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB; }
};

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw SqlFailure("results database: " + what + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// Pupils' names are personal data: the folder and the files are the
// teacher's alone. One found open to others is closed if it is this
// account's; another account's is refused, as that account could read on.
void make_private(const fs::path& path, mode_t mode, bool folder) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw StoreError("results database: " + path.string() + ": " + std::strerror(errno));
    }
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        throw StoreError("results database: " + path.string() + (folder ? " is not a folder" : " is not a plain file"));
    if ((st.st_mode & 0777 & ~mode) == 0) return;
    // A folder every account shares (as /tmp) is not for one to close.
    if (folder && (st.st_mode & S_ISVTX))
        throw StoreError("results database: " + path.string() +
                         " is a folder shared by every account; choose a folder of this account's own");
    if (st.st_uid != ::geteuid())
        throw StoreError("results database: " + path.string() +
                         " can be read by other accounts and belongs to another; choose another folder");
    if (::chmod(path.c_str(), mode) != 0)
        throw StoreError("results database: cannot make " + path.string() + " private: " + std::strerror(errno));
}

}  // namespace

// A prepared statement, finalized when it goes out of scope. Every value from
// outside reaches SQL through a bound parameter.
class SqliteStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db_, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int at, const std::string& text) {
        if (sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_, "bind");
        return *this;
    }
    Statement& bind(int at, int value) {
        if (sqlite3_bind_int(stmt_, at, value) != SQLITE_OK) fail(db_, "bind");
        return *this;
    }
    Statement& bind(int at, long long value) {
        if (sqlite3_bind_int64(stmt_, at, value) != SQLITE_OK) fail(db_, "bind");
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(db_, "step");
        return false;
    }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    long long integer64(int column) const { return sqlite3_column_int64(stmt_, column); }
    // Ready to run again with new values.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    // Borrowed from the store: a Statement has to be gone before the connection is closed.
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One open connection to the file.
class SqliteStore::Connection {
public:
    Connection(const fs::path& file, const StoreOptions& options) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            options.vfs.empty() ? nullptr : options.vfs.c_str()) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("results database: cannot open " + file.string() + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        wait(options.lock_wait);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    void wait(std::chrono::milliseconds lock_wait) { sqlite3_busy_timeout(db_, static_cast<int>(lock_wait.count())); }

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw SqlFailure("results database: " + why, sqlite3_extended_errcode(db_));
        }
    }
    // Whatever was begun is undone; a failure to do so changes nothing more.
    void roll_back() {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // The file left as it is when closed: no checkpoint moves a damaged
    // file's log into it.
    void keep_as_is() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

    // Every page of the log in the file and the log emptied; false while a
    // reader still needs the log's pages.
    bool checkpoint() {
        int log = 0;
        int done = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
        if (rc == SQLITE_OK) return true;
        if ((rc & 0xff) == SQLITE_BUSY) return false;
        fail(db_, "checkpoint");
    }

private:
    sqlite3* db_ = nullptr;
};

struct SqliteStore::Job {
    enum Kind { report, clear, code } kind;
    PassResult result;
    std::string code_text;
    Done done;
};

// The first fault PRAGMA quick_check finds, or "ok". A file without a log
// is read as unchangeable, so that a damaged one gains no -wal or -shm
// either; with a log, the log is part of what is checked.
std::string SqliteStore::quick_check(const fs::path& file, Connection& writer, const std::string& vfs) {
    std::error_code error;
    const bool log = fs::file_size(file.string() + "-wal", error) > 0 && !error;
    std::string uri = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[static_cast<unsigned char>(c) >> 4];
            uri += digits[c & 15];
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* alone = nullptr;
    if (!log && sqlite3_open_v2(uri.c_str(), &alone, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                    vfs.empty() ? nullptr : vfs.c_str()) != SQLITE_OK) {
        const std::string why = alone ? sqlite3_errmsg(alone) : "out of memory";
        sqlite3_close(alone);
        throw StoreError("results database: cannot open " + file.string() + ": " + why);
    }
    std::string verdict;
    try {
        Statement check(log ? writer.db() : alone, "PRAGMA quick_check(1)");
        verdict = check.step() ? check.text(0) : "no answer";
    } catch (const SqlFailure& failure) {
        sqlite3_close(alone);
        if (!failure.damage()) throw;
        verdict = failure.what();
    }
    sqlite3_close(alone);
    return verdict;
}

std::filesystem::path default_data_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over like an unset one. With XDG_DATA_HOME=/data the
    // folder is /data/souradnice.
    if (data && *data == '/') return std::filesystem::path(data) / "souradnice";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "souradnice";
    throw StoreError("no folder for the results: neither XDG_DATA_HOME nor HOME is set");
}

bool inside_folder(const fs::path& folder, const fs::path& site) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(fs::absolute(folder), error);
    if (error) return false;
    const fs::path b = fs::weakly_canonical(fs::absolute(site), error);
    if (error) return false;
    // Whole names compared, so that /site2 is not inside /site.
    auto at = a.begin();
    for (auto name = b.begin(); name != b.end(); ++name, ++at) {
        if (name->empty()) continue;  // a trailing separator
        if (at == a.end() || *at != *name) return false;
    }
    return true;
}

SqliteStore::SqliteStore(const fs::path& file, StoreOptions options) : file_(file), options_(options) {
    // A write past the file-size limit must fail as a full disk does, not
    // end the program.
    std::signal(SIGXFSZ, SIG_IGN);

    std::error_code error;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error) throw StoreError("results database: cannot make " + folder.string() + ": " + error.message());
    }
    make_private(folder, 0700, true);
    for (const char* suffix : {"", "-wal", "-shm"}) make_private(file.string() + suffix, 0600, false);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw StoreError("results database: cannot open " + file.string() + ": " + std::strerror(errno));
    ::close(fd);

    writer_ = std::make_unique<Connection>(file, options_);
    Connection& w = *writer_;
    try {
        // A damaged file is found before anything is written to it.
        const std::string verdict = quick_check(file, w, options_.vfs);
        if (verdict != "ok") {
            w.keep_as_is();
            throw StoreError("results database: " + file.string() + " is damaged (" + verdict +
                             "); it is left as it is: move it away to start with an empty one");
        }
        {
            Statement wal(w.db(), "PRAGMA journal_mode=WAL");
            if (!wal.step() || wal.text(0) != "wal")
                throw StoreError("results database: " + file.string() + " cannot be kept in WAL mode");
        }
        // FULL: a commit is on the disk before it is answered, even across a
        // power cut. secure_delete: deleted rows are overwritten, not left
        // in free pages. temp_store: a vacuum's copy of the names stays in
        // memory, not in a temporary file elsewhere.
        w.exec("PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY");

        w.exec("BEGIN IMMEDIATE");
        int found = 0;
        {
            Statement version(w.db(), "PRAGMA user_version");
            version.step();
            found = version.integer(0);
        }
        if (found > schema_version) {
            w.roll_back();
            throw StoreError("results database: " + file.string() + " has schema version " +
                             std::to_string(found) + ", newer than this program's " +
                             std::to_string(schema_version));
        }
        for (int v = found; v < schema_version; ++v) w.exec(migrations[v]);
        w.exec(("PRAGMA user_version=" + std::to_string(schema_version)).c_str());
        w.exec("COMMIT");

        {
            Statement wiping(w.db(), "SELECT 1 FROM settings WHERE key = 'wiping'");
            wipe_left_ = wiping.step();  // a clearing cut short: its names may still be in the files
            Statement current(w.db(),
                              "SELECT l.id, l.code FROM settings s JOIN lessons l ON l.id = CAST(s.value AS INTEGER) "
                              "WHERE s.key = 'lesson'");
            if (current.step()) {
                lesson_ = current.integer64(0);
                code_ = current.text(1);
            }
        }
        if (wipe_left_) wipe(Clock::now() + options_.wipe_wait);

        reader_ = std::make_unique<Connection>(file, options_);
        reader_->exec("PRAGMA query_only=ON");
    } catch (const SqlFailure& failure) {
        if (failure.damage()) {
            w.keep_as_is();
            throw StoreError(std::string(failure.what()) + " (" + file.string() +
                             " is damaged; it is left as it is: move it away to start with an empty one)");
        }
        throw;
    }
    thread_ = std::thread([this] { run(); });
}

SqliteStore::~SqliteStore() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (fault_) {
        writer_->keep_as_is();
        reader_->keep_as_is();
    }
}

void SqliteStore::add(PassResult result, Done done) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({Job::report, std::move(result), {}, std::move(done)});
    }
    wake_.notify_one();
}

void SqliteStore::clear(Done done) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({Job::clear, {}, {}, std::move(done)});
    }
    wake_.notify_one();
}

void SqliteStore::set_class_code(std::string code, Done done) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({Job::code, {}, std::move(code), std::move(done)});
    }
    wake_.notify_one();
}

std::optional<std::string> SqliteStore::class_code() {
    const std::lock_guard lock(mutex_);
    return code_;
}

long long SqliteStore::lesson() {
    const std::lock_guard lock(mutex_);
    return lesson_;
}

std::optional<std::string> SqliteStore::fault() {
    const std::lock_guard lock(mutex_);
    return fault_;
}

void SqliteStore::damaged(const std::string& why) {
    const std::lock_guard lock(mutex_);
    if (!fault_) fault_ = why + " (the file is damaged; nothing more is written to it)";
}

// The writer thread: whatever has come in since the last commit, together.
void SqliteStore::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A wipe left to finish is tried again every little while, between
        // writes, so that reports never wait long behind it.
        const auto ready = [this] { return stopping_ || !queue_.empty(); };
        if (wipe_left_) wake_.wait_for(lock, std::chrono::milliseconds(50), ready);
        else wake_.wait(lock, ready);
        const bool stop = queue_.empty() && stopping_;
        std::deque<Job> jobs;
        jobs.swap(queue_);
        const bool wipe_now = wipe_left_ && !fault_;
        lock.unlock();
        if (wipe_now) {
            try {
                wipe(Clock::now());
            } catch (const StoreError&) {
                // Tried again later; a damaged file has stopped the store.
            }
        }
        write(jobs);
        settle_clearings(stop);
        if (stop) return;
        lock.lock();
    }
}

// The clearings waiting for their wipe: done once it is, not done once
// their time is up (or the store stops; the next start finishes the wipe).
void SqliteStore::settle_clearings(bool stopping) {
    bool left = false;
    std::optional<std::string> why;
    {
        const std::lock_guard lock(mutex_);
        left = wipe_left_;
        why = fault_;
    }
    const auto now = Clock::now();
    std::erase_if(clearing_, [&](std::pair<Clock::time_point, Done>& waiting) {
        if (!left) waiting.second({true, false, {}});
        else if (why) waiting.second({false, false, *why});
        else if (stopping || now >= waiting.first)
            waiting.second({false, false,
                            "results database: the rows are deleted, but another program reading the file keeps "
                            "their old pages in its log; the wipe finishes once it stops"});
        else return false;
        return true;
    });
}

void SqliteStore::write(std::deque<Job>& jobs) {
    while (!jobs.empty()) {
        if (const auto why = fault()) {
            for (Job& job : jobs) job.done({false, false, *why});
            return;
        }
        const auto reports = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.kind != Job::report; });
        if (reports != jobs.begin()) {
            commit_reports(jobs, static_cast<std::size_t>(reports - jobs.begin()));
            continue;
        }
        Job job = std::move(jobs.front());
        jobs.pop_front();
        Outcome outcome;
        try {
            if (job.kind == Job::code) {
                if (class_code() != job.code_text) {
                    writer_->exec("BEGIN IMMEDIATE");
                    // A lesson that no report reached leaves no empty entry.
                    Statement drop(writer_->db(),
                                   "DELETE FROM lessons WHERE id = ?1 AND NOT EXISTS "
                                   "(SELECT 1 FROM passes WHERE lesson = ?1)");
                    drop.bind(1, lesson()).step();
                    Statement begin(writer_->db(), "INSERT INTO lessons(code) VALUES(?1)");
                    begin.bind(1, job.code_text).step();
                    const long long id = sqlite3_last_insert_rowid(writer_->db());
                    Statement set(writer_->db(),
                                  "INSERT INTO settings(key, value) VALUES('lesson', ?1) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
                    set.bind(1, std::to_string(id)).step();
                    writer_->exec("COMMIT");
                    const std::lock_guard lock(mutex_);
                    code_ = job.code_text;
                    lesson_ = id;
                }
                outcome.done = true;
            } else {
                // The mark goes in with the deletion: a kill before the wipe
                // is finished leaves it to the next start.
                writer_->exec("BEGIN IMMEDIATE; INSERT INTO settings(key, value) VALUES('wiping', '1') "
                              "ON CONFLICT(key) DO NOTHING; DELETE FROM answers; DELETE FROM passes; "
                              "DELETE FROM lessons WHERE id IS NOT (SELECT CAST(value AS INTEGER) FROM settings "
                              "WHERE key = 'lesson'); COMMIT");
                {
                    const std::lock_guard lock(mutex_);
                    wipe_left_ = true;
                }
                vacuumed_ = false;
                outcome.done = wipe(Clock::now());
                if (!outcome.done) {
                    clearing_.emplace_back(Clock::now() + options_.wipe_wait, std::move(job.done));
                    continue;
                }
            }
        } catch (const SqlFailure& failure) {
            writer_->roll_back();
            if (failure.damage()) damaged(failure.what());
            outcome.fault = failure.what();
        }
        job.done(outcome);
    }
}

void SqliteStore::commit_reports(std::deque<Job>& jobs, std::size_t count) {
    std::vector<Outcome> outcomes(count);
    Connection& w = *writer_;
    std::optional<SqlFailure> failed;
    try {
        w.exec("BEGIN IMMEDIATE");
        Statement pass(w.db(),
                       "INSERT INTO passes(report, device, name, class_code, pass, seconds, lesson) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(report) DO NOTHING");
        Statement latest(w.db(), "SELECT max(id) FROM lessons WHERE code = ?1");
        Statement begin(w.db(), "INSERT INTO lessons(code) VALUES(?1)");
        std::optional<std::string> code;
        long long current = 0;
        {
            const std::lock_guard lock(mutex_);
            code = code_;
            current = lesson_;
        }
        // The lesson of a code: the current one's, else its latest, else a new one.
        const auto lesson_of = [&](const std::string& of) -> long long {
            if (code == of) return current;
            latest.bind(1, of);
            latest.step();
            const long long found = latest.integer64(0);
            latest.reset();
            if (found != 0) return found;
            begin.bind(1, of).step();
            begin.reset();
            return sqlite3_last_insert_rowid(w.db());
        };
        Statement answer(w.db(),
                         "INSERT INTO answers(pass_id, letter, x, y, right_x, right_y) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        for (std::size_t i = 0; i < count; ++i) {
            const PassResult& r = jobs[i].result;
            pass.bind(1, r.id).bind(2, r.device).bind(3, r.name).bind(4, r.class_code).bind(5, r.pass);
            pass.bind(6, r.seconds).bind(7, lesson_of(r.class_code));
            pass.step();
            pass.reset();
            outcomes[i].added = sqlite3_changes(w.db()) > 0;
            if (!outcomes[i].added) continue;
            const int pass_id = static_cast<int>(sqlite3_last_insert_rowid(w.db()));
            for (const Answer& a : r.answers) {
                answer.bind(1, pass_id).bind(2, std::string(1, a.letter)).bind(3, a.x).bind(4, a.y);
                answer.bind(5, a.right_x).bind(6, a.right_y);
                answer.step();
                answer.reset();
            }
        }
        w.exec("COMMIT");
    } catch (const SqlFailure& failure) {
        w.roll_back();
        failed = failure;
    }
    if (failed && failed->damage()) damaged(failed->what());
    // Answered only now: after the commit, or after it failed.
    for (std::size_t i = 0; i < count; ++i) {
        Outcome& outcome = outcomes[i];
        outcome.done = !failed;
        if (failed) {
            outcome.added = false;
            outcome.fault = failed->what();
        }
        jobs.front().done(outcome);
        jobs.pop_front();
    }
    // Those that came while a lock held this commit up would wait as long
    // again: they are answered at once, and their devices send them later.
    if (failed && failed->locked()) {
        std::deque<Job> waiting;
        {
            const std::lock_guard lock(mutex_);
            waiting.swap(queue_);
        }
        for (Job& job : jobs) job.done({false, false, failed->what()});
        for (Job& job : waiting) job.done({false, false, failed->what()});
        jobs.clear();
    }
}

// A clearing's wipe, tried until the time given: the deleted rows' pages
// rebuilt away and the log emptied into the file, then the mark removed and
// the log emptied again. True once it is done.
bool SqliteStore::wipe(Clock::time_point until) {
    Connection& w = *writer_;
    // The rebuild once no reader holds the log, lest each try grow it.
    const auto attempt = [&] {
        if (!w.checkpoint()) return false;
        if (!vacuumed_) {
            w.exec("VACUUM");
            vacuumed_ = true;
        }
        if (!w.checkpoint()) return false;
        w.exec("DELETE FROM settings WHERE key = 'wiping'");
        return w.checkpoint();
    };
    bool done = false;
    w.wait(std::chrono::milliseconds(100));
    try {
        for (;;) {
            done = attempt();
            if (done || Clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } catch (const SqlFailure& failure) {
        w.wait(options_.lock_wait);
        if (failure.damage()) damaged(failure.what());
        if (!failure.locked()) throw;
    }
    w.wait(options_.lock_wait);
    if (done) {
        const std::lock_guard lock(mutex_);
        wipe_left_ = false;
    }
    return done;
}

std::vector<PassResult> SqliteStore::all() { return read_results(std::nullopt); }

std::vector<PassResult> SqliteStore::results(long long lesson) { return read_results(lesson); }

std::vector<PassResult> SqliteStore::read_results(std::optional<long long> lesson) {
    const std::lock_guard lock(read_mutex_);
    std::vector<PassResult> results;
    try {
        Statement rows(reader_->db(),
                       "SELECT p.id, p.report, p.device, p.name, p.class_code, p.pass, p.seconds, "
                       "datetime(p.received, 'localtime'), a.letter, a.x, a.y, a.right_x, a.right_y "
                       "FROM passes p JOIN answers a ON a.pass_id = p.id WHERE ?1 IS NULL OR p.lesson = ?1 "
                       "ORDER BY p.id, a.letter");
        if (lesson) rows.bind(1, *lesson);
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
    } catch (const SqlFailure& failure) {
        if (failure.damage()) damaged(failure.what());
        throw;
    }
    return results;
}

std::vector<Lesson> SqliteStore::lessons() {
    long long current = 0;
    {
        const std::lock_guard lock(mutex_);
        current = lesson_;
    }
    const std::lock_guard lock(read_mutex_);
    std::vector<Lesson> lessons;
    try {
        Statement rows(reader_->db(),
                       "SELECT l.id, l.code, datetime(l.started, 'localtime'), "
                       "date(l.started, 'localtime') < date('now', 'localtime'), "
                       "(SELECT count(*) FROM passes p WHERE p.lesson = l.id) FROM lessons l ORDER BY l.id");
        while (rows.step()) {
            const long long id = rows.integer64(0);
            lessons.push_back({id, rows.text(1), rows.text(2), rows.integer(3) != 0, id == current, rows.integer(4)});
        }
    } catch (const SqlFailure& failure) {
        if (failure.damage()) damaged(failure.what());
        throw;
    }
    return lessons;
}

}  // namespace souradnice::results
