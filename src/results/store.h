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

// One lesson: the results sent under one class code from the time the
// teacher gave it. The current one takes its code's reports; every other
// stays as it was, under its own code and date, until the class is cleared.
struct Lesson {
    long long id = 0;
    std::string code;
    std::string started;       // local time, YYYY-MM-DD HH:MM:SS
    bool earlier_day = false;  // began before today (local time)
    bool current = false;
    int passes = 0;            // reports kept in it
};

// Called once per change, on the store's own thread, once the change is on
// the disk or has failed; it must not wait for the store.
using Done = std::function<void(const Outcome&)>;

class ResultStore {
public:
    virtual ~ResultStore() = default;

    // Keeps a checked report (fault_of is empty) in the lesson of its code:
    // the current one when the codes match, else the latest of that code
    // (one begun for it when there is none), never in the current lesson's
    // columns. Reports asked for at about the same time may share one
    // commit; each is answered only after it.
    // added is false when a report with the same id was kept before (a
    // device that did not hear the answer sends again); nothing changes then.
    virtual void add(PassResult result, Done done) = 0;

    // Every lesson's names and results gone, from the storage's files too,
    // not only out of sight, before the answer says done; the lessons before
    // the current one go with them. The current lesson (its code, its start)
    // stays, empty.
    virtual void clear(Done done) = 0;

    // A new lesson under code, begun now, unless the current one has that
    // code already; the current one is dropped if no report reached it.
    virtual void set_class_code(std::string code, Done done) = 0;

    // Every result kept, in the order they arrived.
    virtual std::vector<PassResult> all() = 0;

    // The results of one lesson, in the order they arrived (none for an id
    // that is no lesson).
    virtual std::vector<PassResult> results(long long lesson) = 0;

    // Every lesson kept, oldest first.
    virtual std::vector<Lesson> lessons() = 0;

    // The class code the teacher gave the class (the current lesson's), if any.
    virtual std::optional<std::string> class_code() = 0;

    // Why the store takes nothing more (its file found damaged), if it is so.
    virtual std::optional<std::string> fault() = 0;

    // The same, waiting for the answer; StoreError when not done.
    bool add(const PassResult& result);
    void clear();
    void set_class_code(const std::string& code);
};

}  // namespace souradnice::results
