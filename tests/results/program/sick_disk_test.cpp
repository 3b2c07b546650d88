// The results file under the faults of a real classroom PC, from outside:
// the server program on a loopback port, its data folder on a real disk, a
// full one (a small tmpfs in a mount namespace of its own), a file-size
// limit, a lock another program holds, a damaged page, a reader present
// while the class is cleared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http_client.h"
#include "server_program.h"

namespace {

using namespace souradnice::results::program;

// A second program's connection to the file, as sqlite3 on the teacher's PC.
class OtherProgram {
public:
    explicit OtherProgram(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK); }
    ~OtherProgram() { sqlite3_close(db_); }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

bool namespaces_allowed() {
    return std::system("unshare --mount --map-root-user true >/dev/null 2>&1") == 0;
}

// A disk that fills (a small tmpfs) and a file-size limit reached: each is
// a refusal the page resends later, never an end of the server, and every
// pass acknowledged is in the teacher's table.
TEST(SickDisk, AFullDiskOrTheFileSizeLimitIsANotKeptAndTheServerStaysUp) {
    struct Case {
        const char* what;
        std::vector<std::string> (*limited)(const fs::path& data, std::vector<std::string> server);
    };
    const Case cases[] = {
        {"a full disk", [](const fs::path& data, std::vector<std::string> server) {
             fs::create_directories(data);
             std::vector<std::string> c{"unshare", "--mount", "--map-root-user", "/bin/sh", "-c",
                                        "mount -t tmpfs -o size=160k,mode=0700 tmpfs \"$0\" && exec \"$@\"",
                                        data.string()};
             c.insert(c.end(), server.begin(), server.end());
             return c;
         }},
        {"the file-size limit", [](const fs::path&, std::vector<std::string> server) {
             // In 512-byte blocks: 96 KiB.
             std::vector<std::string> c{"/bin/sh", "-c", "ulimit -f 192 && exec \"$0\" \"$@\""};
             c.insert(c.end(), server.begin(), server.end());
             return c;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a full disk" && !namespaces_allowed()) {
            ADD_FAILURE() << "no mount namespace for the tmpfs on this machine";
            continue;
        }
        Scratch scratch;
        Program server(c.limited(scratch / "data", server_command(scratch / "data", scratch / "site")),
                       scratch / "messages");
        ASSERT_NE(server.port, 0) << server.messages();
        int acknowledged = 0;
        int refused = 0;
        for (int n = 0; n < 400 && refused < 5; ++n) {
            const auto reply = request(server.port, "POST", "/api/vysledky", as_json,
                                       report(server.code, n, "Žák " + std::to_string(n % 30)),
                                       ("127.0.3." + std::to_string(1 + n % 200)).c_str());
            ASSERT_TRUE(reply) << "no answer to report " << n << " after " << acknowledged << "; "
                               << server.messages();
            if (reply->status == 200) {
                ++acknowledged;
                continue;
            }
            EXPECT_EQ(reply->status, 503) << reply->body;
            EXPECT_NE(reply->body.find("neuloženo"), std::string::npos) << reply->body;
            ++refused;
        }
        EXPECT_EQ(refused, 5) << acknowledged << " acknowledged and never full";
        // Still serving the page and the teacher's table, which holds every
        // pass acknowledged.
        const auto page = request(server.port, "GET", "/");
        ASSERT_TRUE(page) << server.messages();
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(passes_in(table(server.port)), static_cast<std::size_t>(acknowledged));
        EXPECT_EQ(server.end(SIGINT), 0) << server.messages();
    }
}

// Another program holding the file's write lock (as a sqlite3 shell in a
// transaction): page loads go on at once, posts are answered "not kept"
// soon, and once the lock is gone posts are kept again.
TEST(SickDisk, AFileLockedElsewhereNeverDelaysAPageLoad) {
    Scratch scratch;
    Program server(server_command(scratch / "data", scratch / "site"), scratch / "messages");
    ASSERT_NE(server.port, 0) << server.messages();
    ASSERT_EQ(request(server.port, "POST", "/api/vysledky", as_json, report(server.code, 0, "Eva"))->status, 200);

    OtherProgram other(scratch / "data" / "vysledky.sqlite");
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES('other', 'x')"), SQLITE_OK);
    const auto locked = Clock::now();
    // More posts than the server has threads, each from a pupil of its own.
    std::vector<std::future<std::pair<int, double>>> posts;
    for (int n = 1; n <= 24; ++n) {
        posts.push_back(std::async(std::launch::async, [&, n] {
            const auto start = Clock::now();
            const auto reply = request(server.port, "POST", "/api/vysledky", as_json, report(server.code, n, "Žák"),
                                       ("127.0.4." + std::to_string(n)).c_str());
            return std::make_pair(reply ? reply->status : 0, seconds_since(start));
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double slowest_page = 0;
    while (seconds_since(locked) < 3.5) {
        const auto start = Clock::now();
        const auto page = request(server.port, "GET", "/", "", "", "127.0.5.1");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        slowest_page = std::max(slowest_page, seconds_since(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(slowest_page, 0.5) << "a page load waited behind the locked file";
    for (auto& post : posts) {
        const auto [status, took] = post.get();
        EXPECT_EQ(status, 503);
        EXPECT_LT(took, 3.0) << "a post waited long for the lock";
    }
    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(request(server.port, "POST", "/api/vysledky", as_json, report(server.code, 1, "Žák"))->status, 200);
    EXPECT_EQ(passes_in(table(server.port)), 2u);
}

// The first page of the passes table overwritten: a file found damaged is
// refused at the start with the reason, and left exactly as it was.
TEST(SickDisk, ADamagedFileIsFoundAtTheStartAndLeftAsItIs) {
    Scratch scratch;
    const fs::path file = scratch / "data" / "vysledky.sqlite";
    {
        Program server(server_command(scratch / "data", scratch / "site"), scratch / "messages");
        ASSERT_NE(server.port, 0) << server.messages();
        for (int n = 0; n < 60; ++n)
            ASSERT_EQ(request(server.port, "POST", "/api/vysledky", as_json, report(server.code, n, "Eva"))->status, 200);
        EXPECT_EQ(server.end(SIGINT), 0);
    }
    int page = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'answers'", -1, &stmt, nullptr);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        page = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(page - 1) * 4096);
        const std::string garbage(64, '\x5a');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const std::string before = file_bytes(file);
    Program damaged(server_command(scratch / "data", scratch / "site"), scratch / "messages");
    EXPECT_EQ(damaged.port, 0) << "served from a damaged file";
    EXPECT_EQ(damaged.end(SIGINT), 1);
    EXPECT_NE(damaged.messages().find("is damaged"), std::string::npos) << damaged.messages();
    EXPECT_EQ(file_bytes(file) == before, true) << "the damaged file was changed";
}

// Clearing the class while another program reads the file: «smazáno» only
// once the names are gone from every file; a kill in the middle of it
// leaves the wipe to the next start, which finishes it.
TEST(SickDisk, ClearingFinishesItsWipeAfterAReaderAndAfterAKill) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while it waits" : "the reader lets go");
        Scratch scratch;
        const fs::path file = scratch / "data" / "vysledky.sqlite";
        auto server = std::make_unique<Program>(server_command(scratch / "data", scratch / "site"), scratch / "messages");
        ASSERT_NE(server->port, 0) << server->messages();
        for (int n = 0; n < 40; ++n)
            ASSERT_EQ(request(server->port, "POST", "/api/vysledky", as_json, report(server->code, n, "Zdeňka Přeučilová"))->status, 200);
        ASSERT_NE(file_bytes(file).find("Přeučilová"), std::string::npos);

        OtherProgram reader(file);
        ASSERT_EQ(reader.exec("BEGIN; SELECT count(*) FROM passes"), SQLITE_OK);
        const std::string cookie = log_in(server->port);
        auto cleared = std::async(std::launch::async, [&] {
            souradnice::server::testing::RawClient client(server->port);
            client.send("POST /ucitel/smazat HTTP/1.1\r\nHost: localhost\r\n" + cookie +
                        "X-Ucitel: 1\r\nContent-Length: 2\r\n\r\n{}");
            return client.read_reply(false, 30);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(killed ? 1000 : 6000));
        if (killed) {
            server->end(SIGKILL);
            cleared.get();
            reader.exec("COMMIT");
            server = std::make_unique<Program>(server_command(scratch / "data", scratch / "site"), scratch / "messages");
            ASSERT_NE(server->port, 0) << server->messages();
        } else {
            reader.exec("COMMIT");
            const auto reply = cleared.get();
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200) << reply->body;
            EXPECT_NE(reply->body.find("smazáno"), std::string::npos) << reply->body;
        }
        EXPECT_EQ(file_bytes(file).find("Přeučilová"), std::string::npos) << "a name left in the files";
        EXPECT_EQ(passes_in(table(server->port)), 0u);
    }
}

// A data folder inside the served one would hand the names to anyone; one
// beside it, sharing the start of its name, is a folder of its own.
TEST(DataFolder, InsideTheSiteIsRefusedBesideItIsServed) {
    Scratch scratch;
    fs::create_directories(scratch / "site2");
    fs::create_symlink(scratch / "site", scratch / "link");
    const struct {
        fs::path data;
        bool refused;
    } cases[] = {
        {scratch / "site" / "data", true},
        {scratch / "site", true},
        {scratch / "link" / "x" / "y", true},
        {scratch / "site2", false},
        {scratch / "site-data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.string());
        Program server(server_command(c.data, scratch / "site"), scratch / "messages");
        if (c.refused) {
            EXPECT_EQ(server.port, 0);
            EXPECT_EQ(server.port == 0 ? server.wait() : server.end(SIGKILL), 2);
            const std::string said = server.messages();
            EXPECT_NE(said.find("inside the served folder"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_FALSE(fs::exists(c.data / "vysledky.sqlite"));
        } else {
            EXPECT_NE(server.port, 0) << server.messages();
            EXPECT_EQ(server.end(SIGINT), 0);
        }
    }
}

// A results file and folder left open to other accounts are made the
// teacher's alone at the start, the file's log and index too.
TEST(DataFolder, AnOpenFileAndFolderAreMadePrivate) {
    Scratch scratch;
    const fs::path data = scratch / "data";
    {
        Program server(server_command(data, scratch / "site"), scratch / "messages");
        ASSERT_NE(server.port, 0);
        ASSERT_EQ(request(server.port, "POST", "/api/vysledky", as_json, report(server.code, 0, "Eva"))->status, 200);
        server.end(SIGKILL);  // its -wal and -shm stay
    }
    ::chmod(data.c_str(), 0777);
    for (const char* suffix : {"", "-wal", "-shm"})
        ASSERT_EQ(::chmod((data / ("vysledky.sqlite" + std::string(suffix))).c_str(), 0644), 0) << suffix;
    Program server(server_command(data, scratch / "site"), scratch / "messages");
    ASSERT_NE(server.port, 0) << server.messages();
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_EQ(::stat((data / ("vysledky.sqlite" + std::string(suffix))).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    EXPECT_EQ(passes_in(table(server.port)), 1u);

    // A folder every account shares is refused, with the reason, and left as it is.
    const fs::path shared = scratch / "shared";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    Program refused(server_command(shared, scratch / "site"), scratch / "messages");
    EXPECT_EQ(refused.port, 0);
    EXPECT_EQ(refused.port == 0 ? refused.wait() : refused.end(SIGKILL), 1);
    EXPECT_NE(refused.messages().find("shared by every account"), std::string::npos) << refused.messages();
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
}

}  // namespace
