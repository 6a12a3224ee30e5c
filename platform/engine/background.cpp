/*
 * Runs queued jobs one by one on a thread started by the first of them. `work` marks a job
 * finished, and `pump` later marks it done on the main thread; the mutex guards both queues and
 * the finished flags.
 */
#include "platform/engine/background.h"

#include <system_error>

namespace bl {

Background::~Background() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
        todo_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Background::queue(std::shared_ptr<BackgroundJob> job) {
    {
        std::lock_guard lock(mutex_);
        asked_.push_back(job);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                // No thread to be had: the work runs here, late rather than never.
                asked_.pop_back();
                job->work_();
                job->finished_ = true;
                job->done_ = true;
                return;
            }
        }
        todo_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Background::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
        if (stopping_) return;
        std::shared_ptr<BackgroundJob> job = std::move(todo_.front());
        todo_.pop_front();
        // Released while the job runs, so `queue`, `pump` and `pending` need not wait for it.
        lock.unlock();
        job->work_();
        lock.lock();
        job->finished_ = true;
    }
}

void Background::pump() {
    std::lock_guard lock(mutex_);
    // A finished job behind an unfinished one stays pending.
    while (!asked_.empty() && asked_.front()->finished_) {
        asked_.front()->done_ = true;
        asked_.pop_front();
    }
}

std::size_t Background::pending() const {
    std::lock_guard lock(mutex_);
    return asked_.size();
}

}  // namespace bl
