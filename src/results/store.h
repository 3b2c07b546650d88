// Where the class's results are kept. The classroom server sees only this
// interface, so that another database (a school's shared one) can take the
// place of the SQLite file on the teacher's PC.
#pragma once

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

class ResultStore {
public:
    virtual ~ResultStore() = default;

    // Keeps a checked report (fault_of is empty) for good: once this returns,
    // a crash of the program loses nothing of it. False when a report with the
    // same id was kept before (a device that did not hear the answer sends
    // again); nothing changes then.
    virtual bool add(const PassResult& result) = 0;

    // Every result kept, in the order they arrived.
    virtual std::vector<PassResult> all() = 0;

    // The class code the teacher gave the class, if any.
    virtual std::optional<std::string> class_code() = 0;
    virtual void set_class_code(const std::string& code) = 0;

    // The next lesson: every name and result gone, from the storage's files
    // too, not only out of sight. The class code stays.
    virtual void clear() = 0;
};

}  // namespace souradnice::results
