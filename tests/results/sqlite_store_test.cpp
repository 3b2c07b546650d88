#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "results/sqlite_store.h"
#include "sample.h"
#include "watched_disk.h"

namespace souradnice::results {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder, so no test sees another's database, and removes it with all its
// contents afterwards.
class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/souradnice-results-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The folder "trida" is not created here: opening the store has to make it, and its mode
        // is checked further down.
        file_ = dir_ / "trida" / "vysledky.sqlite";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every byte of the database's files, the WAL and its index included.
    std::string file_bytes() const {
        std::string bytes;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            // A file that does not exist leaves the stream failed and adds no bytes, so the search
            // also works once SQLite has removed the -wal and -shm files.
            std::ifstream in(file_.string() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(SqliteStoreTest, KeepsResultsAcrossReopeningAndEachReportOnce) {
    {
        // The inner block destroys this store before the next one opens the file, so what is read
        // below comes from disk.
        SqliteStore store(file_);
        EXPECT_TRUE(store.add(sample::pass("report-0001", "Eva", "BE")));
        // The quotes, semicolon and dashes in this name would break an SQL statement put together
        // from text; the name has to come back unchanged.
        EXPECT_TRUE(store.add(sample::pass("report-0002", "Jiří 'Ř' \"x\"; --")));
        // The same report again (its answer was lost on the way): kept once.
        EXPECT_FALSE(store.add(sample::pass("report-0001", "Eva", "")));
        store.set_class_code("08:15:30.25");
    }
    SqliteStore store(file_);
    const auto all = store.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "Eva");
    // Still 8, from the first report with B and E wrong. The repeat under the same id had no wrong
    // rows and would have scored 10 had it replaced the first.
    EXPECT_EQ(all[0].score(), 8);
    EXPECT_EQ(all[0].answers.size(), 10u);
    EXPECT_EQ(all[0].answers[1].x, "-3");
    EXPECT_EQ(all[0].answers[1].right_x, -4);
    EXPECT_EQ(all[1].name, "Jiří 'Ř' \"x\"; --");
    EXPECT_EQ(all[1].score(), 10);
    // The sample leaves the time of receipt empty and the store fills it in. Its value varies from
    // run to run, so just its length of 19 characters is compared.
    EXPECT_EQ(all[1].received.size(), std::string("2026-12-25 10:31:02").size());
    EXPECT_EQ(store.class_code(), "08:15:30.25");
}

TEST_F(SqliteStoreTest, TheFileIsInWalModeAndTheTeachersAlone) {
    SqliteStore store(file_);
    store.add(sample::pass("report-0001", "Eva"));
    struct stat st {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // This has to be looked at while the store is open, because SQLite normally deletes the WAL
    // file when the last connection closes.
    ASSERT_EQ(stat((file_.string() + "-wal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file_.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // WAL mode is recorded in the database file itself, so a separate read-only connection can
    // tell that the store has set it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), SqliteStore::schema_version);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(SqliteStoreTest, AFileOfANewerSchemaIsRefusedAndLeftAlone) {
    { SqliteStore store(file_); store.add(sample::pass("report-0001", "Eva")); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    try {
        SqliteStore newer(file_);
        FAIL() << "opened a file of schema version 99";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
    }
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    const std::string back = "PRAGMA user_version=" + std::to_string(SqliteStore::schema_version);
    ASSERT_EQ(sqlite3_exec(db, back.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(SqliteStore(file_).all().size(), 1u);
}

TEST_F(SqliteStoreTest, ClearingTheClassWipesTheNamesFromEveryFile) {
    const std::string names[] = {"Zdeňka Přeučilová", "Bohuslav Kratochvíl"};
    {
        SqliteStore store(file_);
        store.set_class_code("09:00:00.00");
        // Counts across both names, giving the ids report-1000 to report-1059. Restarting it for
        // the second name would make those reports duplicates, and add() would drop them.
        int n = 0;
        for (const std::string& name : names)
            for (int pass = 0; pass < 30; ++pass) store.add(sample::pass("report-" + std::to_string(1000 + n++), name));
        ASSERT_NE(file_bytes().find(names[0]), std::string::npos);  // the search can see them
        store.clear();
        EXPECT_TRUE(store.all().empty());
        EXPECT_EQ(store.class_code(), "09:00:00.00");
        // Searched once with the store open, when the WAL may still hold old pages, and again
        // below after closing it, when the files have been written back.
        for (const std::string& name : names) EXPECT_EQ(file_bytes().find(name), std::string::npos) << name;
        // The cleared class takes new results.
        EXPECT_TRUE(store.add(sample::pass("report-2000", "Eva")));
    }
    for (const std::string& name : names) EXPECT_EQ(file_bytes().find(name), std::string::npos) << name;
    EXPECT_EQ(SqliteStore(file_).all().size(), 1u);
}

// Reports sent at once share commits, and each is answered only when its
// commit is on the disk: another connection sees it and nothing written to
// the log waits for a sync. A commit that fails is answered as not kept.
TEST_F(SqliteStoreTest, EachReportIsAnsweredOnlyOnceItsCommitIsOnTheDisk) {
    namespace disk = watched_disk;
    SqliteStore store(file_, {.vfs = disk::install()});
    store.add(sample::pass("report-0000", "Eva"));
    const auto seen_elsewhere = [&](const std::string& id) {
        sqlite3* other = nullptr;
        sqlite3_open_v2(file_.c_str(), &other, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT count(*) FROM passes WHERE report = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
        sqlite3_finalize(stmt);
        sqlite3_close(other);
        return found;
    };

    constexpr int reports = 300;
    const int syncs_before = disk::log_syncs;
    std::vector<std::promise<std::string>> answers(reports);  // what was wrong at the answer
    for (int n = 0; n < reports; ++n) {
        const std::string id = "report-" + std::to_string(10000 + n);
        store.add(sample::pass(id, "Žák " + std::to_string(n)), [&, id, n](const Outcome& o) {
            std::string wrong;
            if (!o.done || !o.added) wrong += "not kept: " + o.fault + "; ";
            if (disk::unsynced_log_bytes != 0) wrong += "answered before the log was synced; ";
            if (!seen_elsewhere(id)) wrong += "answered before the commit; ";
            answers[n].set_value(wrong);
        });
    }
    for (int n = 0; n < reports; ++n) EXPECT_EQ(answers[n].get_future().get(), "") << n;
    // Together, not one sync each.
    EXPECT_LT(disk::log_syncs - syncs_before, reports / 10);

    // The disk full: each report answered not kept, none kept; then kept again.
    disk::full = true;
    for (const char* id : {"report-full-1", "report-full-2"}) {
        std::promise<Outcome> answered;
        store.add(sample::pass(id, "Eva"), [&](const Outcome& o) { answered.set_value(o); });
        const Outcome o = answered.get_future().get();
        EXPECT_FALSE(o.done) << id;
        EXPECT_NE(o.fault.find("full"), std::string::npos) << o.fault;
    }
    disk::full = false;
    EXPECT_TRUE(store.add(sample::pass("report-full-1", "Eva")));
    EXPECT_EQ(store.all().size(), static_cast<std::size_t>(reports) + 2);
}

// A page of the file damaged while the store has it open: the read that
// finds it says so, no report is acknowledged after, and the file's bytes
// stay as they were, its log too (no checkpoint at the close).
TEST_F(SqliteStoreTest, DamageFoundInUseStopsTheStoreAndLeavesTheFileAsItIs) {
    {
        SqliteStore first(file_);
        for (int n = 0; n < 60; ++n) first.add(sample::pass("report-" + std::to_string(1000 + n), "Eva"));
    }
    const auto main_and_log = [&] {
        std::string bytes;
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream in(file_.string() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    };
    std::optional<SqliteStore> store(std::in_place, file_);
    {
        EXPECT_TRUE(store->add(sample::pass("report-2000", "Adam")));  // a log to keep as well
        EXPECT_FALSE(store->fault());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'answers'", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const int page = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        {
            std::fstream f(file_, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(page - 1) * 4096);
            f.write(std::string(64, '\x5a').data(), 64);
        }
        const std::string damaged = main_and_log();
        EXPECT_THROW(store->all(), StoreError);
        ASSERT_TRUE(store->fault());
        EXPECT_NE(store->fault()->find("damaged"), std::string::npos) << *store->fault();
        EXPECT_THROW(store->add(sample::pass("report-2001", "Adam")), StoreError);
        EXPECT_THROW(store->set_class_code("10:00:00.00"), StoreError);
        EXPECT_TRUE(main_and_log() == damaged);
        store.reset();
        EXPECT_TRUE(main_and_log() == damaged) << "the file changed at the close";
    }
}

// A program reading the file holds the old pages the wipe must overwrite:
// the answer waits for it (or says the wipe is not done), a kill meanwhile
// leaves the wipe to the next opening, and either way it is finished.
TEST_F(SqliteStoreTest, AClearingsWipeIsFinishedAfterAReaderAndAfterAKill) {
    const std::string name = "Zdeňka Přeučilová";
    for (const char* how : {"reader lets go in time", "reader stays too long", "killed meanwhile"}) {
        SCOPED_TRACE(how);
        fs::remove_all(file_.parent_path());
        {
            SqliteStore store(file_);
            for (int n = 0; n < 40; ++n) store.add(sample::pass("report-" + std::to_string(1000 + n), name));
        }
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &reader), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM passes", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto let_go = [&] { ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); };
        if (std::string(how) == "killed meanwhile") {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SqliteStore store(file_);
                store.clear([](const Outcome&) { _exit(3); });
                sleep(30);
                _exit(4);
            }
            usleep(800 * 1000);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the clearing answered while a reader held the pages";
            let_go();
            ASSERT_NE(file_bytes().find(name), std::string::npos);  // the wipe is indeed left to do
            SqliteStore again(file_);
            EXPECT_EQ(file_bytes().find(name), std::string::npos);
            EXPECT_TRUE(again.all().empty());
        } else {
            const bool in_time = std::string(how) == "reader lets go in time";
            SqliteStore store(file_, {.wipe_wait = std::chrono::milliseconds(in_time ? 3000 : 1500)});
            std::promise<Outcome> answered;
            store.clear([&](const Outcome& o) { answered.set_value(o); });
            // A report meanwhile does not wait for the wipe.
            const auto sent = std::chrono::steady_clock::now();
            EXPECT_TRUE(store.add(sample::pass("report-9999", "Eva")));
            EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
            if (in_time) {
                usleep(600 * 1000);
                let_go();
            }
            const Outcome cleared = answered.get_future().get();
            EXPECT_EQ(cleared.done, in_time) << cleared.fault;
            if (!in_time) {
                EXPECT_NE(cleared.fault.find("another program"), std::string::npos) << cleared.fault;
                let_go();
                // Finished by the store on its own, soon after.
                for (int tries = 0; tries < 100 && file_bytes().find(name) != std::string::npos; ++tries) usleep(50 * 1000);
            }
            EXPECT_EQ(file_bytes().find(name), std::string::npos);
            EXPECT_EQ(store.all().size(), 1u);
        }
        sqlite3_close(reader);
    }
}

TEST_F(SqliteStoreTest, EveryAcknowledgedResultSurvivesAKill) {
    // A child adds reports and tells of each one once add() has returned; it
    // is killed at a moment of its own. Every report it told of must be there.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        SqliteStore store(file_);
        for (int n = 0;; ++n) {
            // Odd n gets a wrong row A and so scores 9, even n scores 10. That lets the check at
            // the end tell neighbouring reports apart.
            store.add(sample::pass("report-" + std::to_string(100000 + n), "Eva", n % 2 ? "A" : ""));
            const char told = 1;
            if (write(pipe_fds[1], &told, 1) != 1) _exit(1);
        }
    }
    // The parent must give up its own write end, or the second reading loop would never see the
    // end of the stream after the child is dead.
    close(pipe_fds[1]);
    int told = 0;
    char c;
    while (told < 40 && read(pipe_fds[0], &c, 1) == 1) ++told;
    kill(child, SIGKILL);
    // Whatever it told of before it died, to the last byte in the pipe.
    while (read(pipe_fds[0], &c, 1) == 1) ++told;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that had ended by itself, for instance on a failed write, would not have been tested
    // against a kill.
    ASSERT_TRUE(WIFSIGNALED(status));

    SqliteStore store(file_);
    const auto all = store.all();
    // There may be more rows than bytes: the kill can fall after add() has stored a report and
    // before its byte is written.
    ASSERT_GE(static_cast<int>(all.size()), told);
    for (int n = 0; n < told; ++n) {
        EXPECT_EQ(all[n].id, "report-" + std::to_string(100000 + n));
        EXPECT_EQ(all[n].score(), n % 2 ? 9 : 10);
    }
}

TEST(DataDir, FollowsXdgDataHomeThenHome) {
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(default_data_dir(), "/srv/data/souradnice");
    setenv("XDG_DATA_HOME", "relative", 1);  // a relative one is to be ignored
    setenv("HOME", "/home/ucitel", 1);
    EXPECT_EQ(default_data_dir(), "/home/ucitel/.local/share/souradnice");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable set there is no folder to build on, and the function throws instead of
    // falling back to a relative path.
    EXPECT_THROW(default_data_dir(), StoreError);
    if (saved_data) setenv("XDG_DATA_HOME", saved_data, 1);
    setenv("HOME", saved_home.c_str(), 1);
}

// Each lesson takes the reports of its code; another code's never land in
// the current lesson, and clearing leaves the current lesson only, empty.
TEST_F(SqliteStoreTest, LessonsKeepTheirCodesResultsApart) {
    const auto with_code = [](const std::string& id, const std::string& name, const std::string& code) {
        PassResult r = sample::pass(id, name);
        r.class_code = code;
        return r;
    };
    {
        SqliteStore store(file_);
        store.set_class_code("07:59:00.00");  // replaced before any report came: no lesson left of it
        store.set_class_code("08:00:00.00");
        store.add(with_code("r1", "Eva", "08:00:00.00"));
        store.set_class_code("08:00:00.00");  // the same code: the same lesson
        store.set_class_code("09:30:00.00");
        store.add(with_code("r2", "Adam", "09:30:00.00"));
        store.add(with_code("r3", "Eva", "08:00:00.00"));   // late, from the lesson before
        store.add(with_code("r4", "Ota", "07:07:07.07"));   // a code of no lesson: one of its own
    }
    SqliteStore store(file_);
    EXPECT_EQ(store.class_code(), "09:30:00.00");
    const auto lessons = store.lessons();
    ASSERT_EQ(lessons.size(), 3u);
    const auto names_in = [&](const Lesson& lesson) {
        std::string names;
        for (const PassResult& r : store.results(lesson.id)) names += r.name + " ";
        return names;
    };
    const std::pair<std::string, std::string> expected[] = {
        {"08:00:00.00", "Eva Eva "}, {"09:30:00.00", "Adam "}, {"07:07:07.07", "Ota "}};
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        EXPECT_EQ(lessons[i].code, expected[i].first);
        EXPECT_EQ(names_in(lessons[i]), expected[i].second) << lessons[i].code;
        EXPECT_EQ(lessons[i].current, i == 1) << lessons[i].code;
        EXPECT_EQ(lessons[i].passes, i == 0 ? 2 : 1);
        EXPECT_FALSE(lessons[i].earlier_day);
        EXPECT_EQ(lessons[i].started.size(), std::string("2027-01-05 08:00:00").size());
    }
    EXPECT_TRUE(store.results(99).empty());
    EXPECT_EQ(store.all().size(), 4u);

    store.clear();
    const auto left = store.lessons();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].current);
    EXPECT_EQ(left[0].code, "09:30:00.00");
    EXPECT_EQ(left[0].started, lessons[1].started);
    EXPECT_EQ(left[0].passes, 0);
    store.add(with_code("r5", "Iva", "09:30:00.00"));
    EXPECT_EQ(store.results(left[0].id).size(), 1u);
}

// A file of the schema before lessons, as classes have it: migrated on
// open, every row kept, each code a lesson dated by its first result, the
// class code set the current lesson's.
TEST_F(SqliteStoreTest, AFileFromBeforeLessonsIsMigratedWithNothingLost) {
    fs::create_directories(file_.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    std::string sql = R"(
        PRAGMA journal_mode=WAL;
        CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
        CREATE TABLE passes(id INTEGER PRIMARY KEY, report TEXT NOT NULL UNIQUE, device TEXT NOT NULL,
            name TEXT NOT NULL, class_code TEXT NOT NULL, pass INTEGER NOT NULL, seconds INTEGER NOT NULL,
            received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')));
        CREATE TABLE answers(pass_id INTEGER NOT NULL REFERENCES passes(id) ON DELETE CASCADE,
            letter TEXT NOT NULL, x TEXT NOT NULL, y TEXT NOT NULL, right_x INTEGER NOT NULL,
            right_y INTEGER NOT NULL, PRIMARY KEY(pass_id, letter)) WITHOUT ROWID;
        INSERT INTO settings VALUES('class_code', '10:20:30.00');
        INSERT INTO passes VALUES(1, 'a', 'dev-1', 'Eva', '08:15:30.25', 1, 61, '2020-03-02 07:20:00');
        INSERT INTO passes VALUES(2, 'b', 'dev-2', 'Jiří Dvořák', '10:20:30.00', 1, 62, '2020-03-02 09:25:00');
        INSERT INTO passes VALUES(3, 'c', 'dev-1', 'Eva', '08:15:30.25', 2, 63, '2020-03-02 07:10:00');
        INSERT INTO passes VALUES(4, 'd', 'dev-2', 'Jiří Dvořák', '10:20:30.00', 2, 64, '2020-03-02 09:30:00');)";
    for (int id = 1; id <= 4; ++id)
        for (char letter = 'A'; letter <= 'J'; ++letter)
            sql += "INSERT INTO answers VALUES(" + std::to_string(id) + ", '" + letter + "', '1', '" +
                   (letter == 'B' && id == 2 ? "5" : "2") + "', 1, 2);";
    sql += "PRAGMA user_version=1;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    SqliteStore store(file_);
    EXPECT_EQ(store.class_code(), "10:20:30.00");
    const auto lessons = store.lessons();
    ASSERT_EQ(lessons.size(), 2u);
    const struct {
        const char* code;
        const char* first_utc;
        bool current;
        std::vector<int> seconds;
    } expected[] = {{"08:15:30.25", "2020-03-02 07:10:00", false, {61, 63}},
                    {"10:20:30.00", "2020-03-02 09:25:00", true, {62, 64}}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Lesson& l = lessons[i];
        EXPECT_EQ(l.code, expected[i].code);
        EXPECT_EQ(l.current, expected[i].current) << l.code;
        EXPECT_TRUE(l.earlier_day) << l.code;
        // Dated by its first result (as the results are, in local time).
        std::vector<int> seconds;
        std::string first;
        for (const PassResult& r : store.results(l.id)) {
            seconds.push_back(r.seconds);
            first = first.empty() || r.received < first ? r.received : first;
        }
        EXPECT_EQ(seconds, expected[i].seconds) << l.code;
        EXPECT_EQ(l.started, first) << l.code;
    }
    const auto all = store.all();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].name, "Jiří Dvořák");
    EXPECT_EQ(all[1].score(), 9);
    EXPECT_EQ(all[3].answers.size(), 10u);
    // The next report of the current code joins the migrated lesson.
    PassResult late = sample::pass("e", "Jiří Dvořák");
    late.class_code = "10:20:30.00";
    store.add(late);
    EXPECT_EQ(store.results(lessons[1].id).size(), 3u);
}

}  // namespace
}  // namespace souradnice::results
