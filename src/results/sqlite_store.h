// The class's results in one SQLite file on the teacher's PC (WAL, every
// report committed before it is acknowledged, names wiped from the file when
// the class is cleared).
//
// One writer thread owns the connection that writes: reports that arrive
// while it commits wait for the next commit and share it, so a class that
// sends at once costs a few disk syncs, not one each. Reads have a
// connection of their own and never wait behind a write.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "results/store.h"

struct sqlite3;

namespace souradnice::results {

// The folder for the teacher's data: $XDG_DATA_HOME/souradnice, or
// ~/.local/share/souradnice. Throws StoreError when neither can be named.
std::filesystem::path default_data_dir();

// Whether folder is site or inside it, both as they are on the disk
// (symbolic links followed): a data folder there would be served to anyone.
bool inside_folder(const std::filesystem::path& folder, const std::filesystem::path& site);

struct StoreOptions {
    // How long a write waits for a lock another program holds on the file
    // before the reports waiting are answered "not kept".
    std::chrono::milliseconds lock_wait{2000};
    // How long clearing waits for readers of the file to let it wipe the
    // file's log; past it the answer says not done, and the wipe is finished
    // as soon as it can be (or at the next start).
    std::chrono::milliseconds wipe_wait{10000};
    // The SQLite VFS the file is opened with; empty: the system's.
    std::string vfs{};
};

class SqliteStore final : public ResultStore {
public:
    // Opens the file (creating it and its folder readable by their owner
    // only, making an existing one so), checks it, brings its schema up to
    // this version and finishes a clearing a kill cut short. Throws
    // StoreError: a file damaged, written by a newer version, or that
    // another account could read and this one cannot make private.
    explicit SqliteStore(const std::filesystem::path& file, StoreOptions options = {});
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    using ResultStore::add;
    using ResultStore::clear;
    using ResultStore::set_class_code;
    void add(PassResult result, Done done) override;
    void clear(Done done) override;
    void set_class_code(std::string code, Done done) override;
    std::vector<PassResult> all() override;
    std::vector<PassResult> results(long long lesson) override;
    std::vector<Lesson> lessons() override;
    std::optional<std::string> class_code() override;
    std::optional<std::string> fault() override;

    static constexpr int schema_version = 2;

private:
    class Statement;
    class Connection;
    struct Job;

    static std::string quick_check(const std::filesystem::path& file, Connection& writer, const std::string& vfs);
    void run();
    void settle_clearings(bool stopping);
    void write(std::deque<Job>& jobs);
    void commit_reports(std::deque<Job>& jobs, std::size_t count);
    bool wipe(std::chrono::steady_clock::time_point until);
    void damaged(const std::string& why);
    std::vector<PassResult> read_results(std::optional<long long> lesson);
    long long lesson();  // the current lesson's id, 0 before the first

    std::filesystem::path file_;
    StoreOptions options_;
    std::unique_ptr<Connection> writer_;  // the writer thread's alone, once it runs
    std::unique_ptr<Connection> reader_;
    // The writer's own: whether the wipe under way has rebuilt the file, and
    // the clearings that wait for it, each until a time.
    bool vacuumed_ = false;
    std::vector<std::pair<std::chrono::steady_clock::time_point, Done>> clearing_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    bool wipe_left_ = false;  // a clearing's wipe still to finish
    std::optional<std::string> code_;  // the current lesson's
    long long lesson_ = 0;
    std::optional<std::string> fault_;

    std::mutex read_mutex_;  // reader_ is used by one thread at a time
    std::thread thread_;
};

}  // namespace souradnice::results
