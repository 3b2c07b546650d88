// Where the class's results are kept. The classroom server sees only this
// interface, so that another database (a school's shared one) can take the
// place of the SQLite file on the teacher's PC.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/result.h"

namespace souradnice::results {

// The storage could not do what was asked; what() is one line.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What became of a change asked of the store.
struct Outcome {
    bool done = false;   // kept for good (a crash of the program loses nothing of it)
    bool added = false;  // a report new to the store, not one sent again
    std::string fault;   // when not done: why, one line
};

// Called once per change, on the store's own thread, once the change is on
// the disk or has failed; it must not wait for the store.
using Done = std::function<void(const Outcome&)>;

class ResultStore {
public:
    virtual ~ResultStore() = default;

    // Keeps a checked report (fault_of is empty). Reports asked for at about
    // the same time may share one commit; each is answered only after it.
    // added is false when a report with the same id was kept before (a
    // device that did not hear the answer sends again); nothing changes then.
    virtual void add(PassResult result, Done done) = 0;

    // The next lesson: every name and result gone, from the storage's files
    // too, not only out of sight, before the answer says done. The class
    // code stays.
    virtual void clear(Done done) = 0;

    virtual void set_class_code(std::string code, Done done) = 0;

    // Every result kept, in the order they arrived.
    virtual std::vector<PassResult> all() = 0;

    // The class code the teacher gave the class, if any.
    virtual std::optional<std::string> class_code() = 0;

    // Why the store takes nothing more (its file found damaged), if it is so.
    virtual std::optional<std::string> fault() = 0;

    // The same, waiting for the answer; StoreError when not done.
    bool add(const PassResult& result);
    void clear();
    void set_class_code(const std::string& code);
};

}  // namespace souradnice::results
