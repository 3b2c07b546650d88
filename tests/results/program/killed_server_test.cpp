// kill -9 while a class sends at once, many passes sharing each commit: every
// pass the server acknowledged before it died is in the file after it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "server_program.h"

namespace {

using namespace souradnice::results::program;

TEST(KilledServer, LosesNoPassItAcknowledgedAmidAClassSendingAtOnce) {
    Scratch scratch;
    // The server runs on a folder that outlives it, so the second start further down opens the
    // very file the killed one was writing.
    auto server = std::make_unique<Program>(server_command(scratch / "data", scratch / "site"), scratch / "messages");
    ASSERT_NE(server->port, 0) << server->messages();
    std::mutex lock;
    std::set<std::string> acknowledged;  // "name pass"
    std::atomic<bool> killed{false};
    std::vector<std::thread> pupils;
    for (int pupil = 1; pupil <= 40; ++pupil) {
        pupils.emplace_back([&, pupil] {
            const std::string name = "Žák " + std::to_string(pupil);
            const std::string from = "127.0.7." + std::to_string(pupil);
            for (int pass = 1; pass <= 50 && !killed; ++pass) {
                // The report number pupil * 100 + pass is different for every send, as pass stays
                // below 100: pupil 3's pass 7 is 307, giving the id report-100307. No send can be
                // taken for a repeat of another.
                const auto reply = request(server->port, "POST", "/api/vysledky", as_json,
                                           report(server->code, pupil * 100 + pass, name, pass),
                                           from.c_str());
                if (!reply) return;  // the server died with it
                // Only a 200 is a promise to keep the pass; another status is neither recorded nor
                // sent again.
                if (reply->status != 200) continue;
                const std::lock_guard guard(lock);
                acknowledged.insert(name + " " + std::to_string(pass));
            }
        });
    }
    const auto start = Clock::now();
    for (;;) {
        {
            const std::lock_guard guard(lock);
            if (acknowledged.size() >= 600) break;
        }
        ASSERT_LT(seconds_since(start), 30) << acknowledged.size() << " acknowledged in 30 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This stops pupils from starting another pass; requests already under way may still be cut
    // off by the signal.
    killed = true;
    EXPECT_EQ(server->end(SIGKILL), 128 + SIGKILL);
    // The threads read the port and code through server and write to acknowledged, so they must
    // end before server is replaced and the set is read without the lock.
    for (std::thread& pupil : pupils) pupil.join();

    server = std::make_unique<Program>(server_command(scratch / "data", scratch / "site"), scratch / "messages");
    ASSERT_NE(server->port, 0) << server->messages();
    std::set<std::string> kept;
    const json data = table(server->port);
    for (const json& pupil : data["pupils"])
        for (const json& pass : pupil["passes"])
            kept.insert(pupil["name"].get<std::string>() + " " + std::to_string(pass["pass"].get<int>()));
    std::vector<std::string> lost;
    for (const std::string& pass : acknowledged)
        if (!kept.count(pass)) lost.push_back(pass);
    // The message is built only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << acknowledged.size() << " acknowledged lost, first "
                              << lost.front();
    // More may be kept than acknowledged: a pass can be committed and its answer cut off by the
    // kill.
    EXPECT_GE(kept.size(), acknowledged.size());
}

}  // namespace
