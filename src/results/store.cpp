/*
 * Turns the store's answer-by-callback calls into blocking ones: each overload hands its
 * asynchronous namesake a callback that fills a promise, then waits on the future.
 */
#include "results/store.h"

#include <future>

namespace souradnice::results {
namespace {

Outcome wait_for(const std::function<void(Done)>& ask) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    // The callback shares the promise, since set_value may still be finishing on the store's
    // thread when get() returns here.
    ask([promise](const Outcome& outcome) { promise->set_value(outcome); });
    Outcome outcome = future.get();
    if (!outcome.done) throw StoreError(outcome.fault);
    return outcome;
}

}  // namespace

bool ResultStore::add(const PassResult& result) {
    return wait_for([&](Done done) { add(result, std::move(done)); }).added;
}

void ResultStore::clear() {
    wait_for([&](Done done) { clear(std::move(done)); });
}

void ResultStore::set_class_code(const std::string& code) {
    wait_for([&](Done done) { set_class_code(code, std::move(done)); });
}

}  // namespace souradnice::results
