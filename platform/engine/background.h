#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/engine/routine.h"

namespace bl {

/// One piece of work handed to `Background`, as its asker sees it.
class BackgroundJob {
public:
    virtual ~BackgroundJob() = default;
    /// The work is over and its result may be read (main thread). Set by
    /// `Background::pump`, in the order the jobs were asked for.
    bool done() const { return done_; }

private:
    friend class Background;
    std::function<void()> work_;
    bool finished_ = false;  // guarded by the background's mutex
    bool done_ = false;      // main thread only
};

/// A job whose work returns a value.
template <class R> class Job final : public BackgroundJob {
public:
    /// The work's result once `done()`; null before, and when the work failed
    /// with an exception (out of memory, say).
    R* result() { return done() && result_ ? &*result_ : nullptr; }

private:
    friend class Background;
    std::optional<R> result_;
};

/// Work that must not run on a frame (decoding outside input, parsing a large
/// document) done on a thread of its own, one job after another. Results are
/// taken on the main thread by `pump`, once a frame, in the order the jobs
/// were asked for, so that what the game sees does not depend on how fast the
/// thread was. The work must not touch the game: it gets copies or shared
/// read-only data and returns its result.
class Background {
public:
    /// Starts the thread the work runs on; it may throw std::system_error
    /// (no thread to be had), and the work then runs on the asking thread.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    Background() = default;
    /// With a starter of its own (a test's, one that fails).
    explicit Background(ThreadStarter start) : start_(std::move(start)) {}
    /// Waits for the job being worked on; jobs not begun are dropped.
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    /// Queues `work`; it runs on the background thread (on this one, at once,
    /// when no thread can be started: then work that queues more work runs
    /// that too, at once, and finds the queue open).
    template <class R> std::shared_ptr<Job<R>> run(std::function<R()> work) {
        auto job = std::make_shared<Job<R>>();
        Job<R>* raw = job.get();
        job->work_ = [raw, w = std::move(work)]() mutable {
            try {
                raw->result_.emplace(w());
            } catch (const std::exception&) {
                // No result: the asker sees a done job without one.
            }
        };
        queue(job);
        return job;
    }

    /// Main thread: marks done every job whose work is over, up to the first
    /// that is not, in the order they were asked for.
    void pump();
    /// Jobs asked for and not yet marked done.
    std::size_t pending() const;

private:
    void queue(const std::shared_ptr<BackgroundJob>& job);
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<BackgroundJob>> todo_;   // not begun
    std::deque<std::shared_ptr<BackgroundJob>> asked_;  // every job not yet marked done, in order
    bool stopping_ = false;
    std::thread::id owner_ = std::this_thread::get_id();  // the main thread, which pumps
    ThreadStarter start_;
    std::thread thread_;
};

/// Waits, inside a timed sequence, until `job` is done:
/// `co_await wait_job(job);` resumes in the first later frame after `pump` marked it.
inline WaitAwaiter wait_job(std::shared_ptr<const BackgroundJob> job) {
    return wait_until([j = std::move(job)] { return !j || j->done(); });
}

}  // namespace bl
