#include "platform/engine/background.h"

#include <system_error>

#include "platform/engine/assert.h"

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

void Background::queue(const std::shared_ptr<BackgroundJob>& job) {
    bool threaded = false;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            try {
                auto body = [this] { work(); };
                thread_ = start_ ? start_(body) : std::thread(body);
            } catch (const std::system_error&) {
                // No thread to be had: the work runs below.
            }
        }
        threaded = thread_.joinable();
        if (threaded) {
            asked_.push_back(job);
            todo_.push_back(job);
        }
    }
    if (threaded) {
        wake_.notify_one();
        return;
    }
    // Late rather than never, here, and outside the lock: the work may queue more.
    job->work_();
    // This job never entered `asked_`, so `pump` would not mark it done.
    std::lock_guard lock(mutex_);
    job->finished_ = true;
    job->done_ = true;
}

void Background::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
        if (stopping_) return;
        std::shared_ptr<BackgroundJob> job = std::move(todo_.front());
        todo_.pop_front();
        lock.unlock();
        job->work_();
        lock.lock();
        job->finished_ = true;
    }
}

void Background::pump() {
    BL_ASSERT(std::this_thread::get_id() == owner_ &&
              "Background::pump() called off the thread that made it");
    std::lock_guard lock(mutex_);
    // With A finished and B still running, A leaves the list and B waits for a later call.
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
