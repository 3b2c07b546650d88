// Room for one WatchedRun that every input of a fuzz target reuses. A run
// holds a 224 KB Screen: on the stack, AddressSanitizer would clear the
// shadow of all of it at every exception (each run ends with one); on the
// heap, it would be mapped afresh for every input. Each input still gets a
// run constructed anew, so nothing carries over from the one before.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "headless/watched_run.h"

namespace souradnice {

template <int Slot>
class RunSlot {
public:
    template <class... Args>
    explicit RunSlot(Args&&... args) {
        if (taken()) std::abort();  // one run per slot at a time
        taken() = true;
        run_ = new (storage()) WatchedRun(std::forward<Args>(args)...);
    }
    ~RunSlot() {
        std::destroy_at(run_);
        taken() = false;
    }
    RunSlot(const RunSlot&) = delete;
    RunSlot& operator=(const RunSlot&) = delete;

    WatchedRun& operator*() { return *run_; }
    WatchedRun* operator->() { return run_; }

private:
    static void* storage() {
        alignas(WatchedRun) static unsigned char bytes[sizeof(WatchedRun)];
        return bytes;
    }
    static bool& taken() {
        static bool in_use = false;
        return in_use;
    }
    WatchedRun* run_ = nullptr;
};

}  // namespace souradnice
