/*
 * Checks a queue of background jobs whose results reach the caller through pump(). Work is handed
 * over with run(), which returns a shared Job; the test thread then pumps until the job reports
 * done and reads result(), which is null when the work threw. The tests also cover a thread that
 * cannot be started and a queue destroyed with work still waiting.
 */
#include "platform/engine/background.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace bl {
namespace {

using namespace std::chrono_literals;

// Pumps like the frame loop, until `done` holds or ten seconds passed.
template <class Done> bool pump_until(Background& b, Done done) {
    // The steady clock cannot be set back or forward, so the limit holds even if the system time
    // changes.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        b.pump();
        std::this_thread::sleep_for(1ms);
    }
    // Asks once more, so a job finished by the last pump counts and a timeout returns false.
    return done();
}

TEST(Background, ResultsAreTakenInTheOrderTheWorkWasAskedFor) {
    Background background;
    std::vector<std::shared_ptr<Job<int>>> jobs;
    // The first job is the slowest: the others finish their work first, and still wait for it.
    jobs.push_back(background.run<int>([] {
        std::this_thread::sleep_for(50ms);
        return 0;
    }));
    for (int i = 1; i < 20; ++i) jobs.push_back(background.run<int>([i] { return i; }));
    EXPECT_FALSE(jobs.front()->done()) << "done only through a pump";
    ASSERT_TRUE(pump_until(background, [&] {
        // Checked on each turn, not just at the end: a done job whose predecessor is not done
        // would break the order.
        for (std::size_t i = 1; i < jobs.size(); ++i) EXPECT_TRUE(jobs[i - 1]->done() || !jobs[i]->done());
        return jobs.back()->done();
    }));
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(jobs[static_cast<std::size_t>(i)]->result(), nullptr);
        EXPECT_EQ(*jobs[static_cast<std::size_t>(i)]->result(), i);
    }
    EXPECT_EQ(background.pending(), 0u);
}

TEST(Background, WorkThatThrowsEndsWithoutAResult) {
    Background background;
    auto failing = background.run<int>([]() -> int { throw std::runtime_error("no"); });
    auto after = background.run<int>([] { return 7; });
    ASSERT_TRUE(pump_until(background, [&] { return after->done(); }));
    EXPECT_TRUE(failing->done());
    EXPECT_EQ(failing->result(), nullptr);
    ASSERT_NE(after->result(), nullptr);
    EXPECT_EQ(*after->result(), 7);
}

TEST(Background, WithoutAThreadWorkRunsAtOnceAndMayQueueMore) {
    int starts = 0;
    // This starter replaces the making of threads and throws the error std::thread gives when the
    // system has none to spare, so run() has to do the work itself.
    Background background([&](const std::function<void()>&) -> std::thread {
        ++starts;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    std::shared_ptr<Job<int>> inner;
    auto outer = background.run<int>([&] {
        // The inner run() is called while the outer job is still at work on the same thread, so
        // the queue must bear being entered again.
        inner = background.run<int>([] { return 2; });
        return 1;
    });
    ASSERT_TRUE(outer->done());
    ASSERT_TRUE(inner && inner->done());
    EXPECT_EQ(*outer->result(), 1);
    EXPECT_EQ(*inner->result(), 2);
    EXPECT_EQ(background.pending(), 0u);
    EXPECT_EQ(starts, 2) << "each job asks for a thread again";
}

TEST(Background, EndingWithWorkQueuedDropsWhatHasNotBegun) {
    auto background = std::make_unique<Background>();
    auto slow = background->run<int>([] {
        std::this_thread::sleep_for(20ms);
        return 1;
    });
    std::vector<std::shared_ptr<Job<int>>> queued;
    queued.reserve(100);
    // The shared pointers keep the job handles alive after the queue is gone, so done() can still
    // be asked.
    for (int i = 0; i < 100; ++i) queued.push_back(background->run<int>([i] { return i; }));
    background.reset();  // waits for the job at work, if any, and drops the rest
    for (const auto& job : queued) EXPECT_FALSE(job->done());
}

}  // namespace
}  // namespace bl
