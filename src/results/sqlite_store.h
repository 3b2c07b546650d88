// The class's results in one SQLite file on the teacher's PC (WAL, every
// report committed before it is acknowledged, names wiped from the file when
// the class is cleared).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "results/store.h"

struct sqlite3;

namespace souradnice::results {

// The folder for the teacher's data: $XDG_DATA_HOME/souradnice, or
// ~/.local/share/souradnice. Throws StoreError when neither can be named.
std::filesystem::path default_data_dir();

class SqliteStore final : public ResultStore {
public:
    // Opens (creating it, readable by its owner only) the file and brings its
    // schema up to this version. Throws StoreError, also for a file written
    // by a newer version.
    explicit SqliteStore(const std::filesystem::path& file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool add(const PassResult& result) override;
    std::vector<PassResult> all() override;
    std::optional<std::string> class_code() override;
    void set_class_code(const std::string& code) override;
    void clear() override;

    static constexpr int schema_version = 1;

private:
    class Statement;
    void exec(const char* sql);

    std::mutex mutex_;  // one connection, used by one thread at a time
    sqlite3* db_ = nullptr;
};

}  // namespace souradnice::results
