#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace bl {

class Scheduler;

/// What a suspended timed sequence is waiting for.
struct Wait {
    enum class Kind : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0;                 ///< game or real time (seconds) at which the wait ends
    std::int64_t frame = 0;           ///< frame in which the wait began; no wait ends in that frame
    std::function<bool()> predicate;  ///< for Kind::Until
};

/// A timed sequence: a C++20 coroutine that runs across frames. It is started
/// on a component (`Component::start_routine`), runs at once up to its first
/// wait, and ends with its component's scene object (deactivated or destroyed).
class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        Wait wait;
        std::coroutine_handle<promise_type> child;  ///< set by `co_await other_routine()`

        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    /// `co_await sub_sequence();` runs the sub-sequence to its end, waits included.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        void await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

/// Awaitable that records a wait in the suspended sequence's promise.
struct WaitAwaiter {
    Wait::Kind kind;
    double seconds = 0;
    std::function<bool()> predicate;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

/// Seconds of game time; stops while the time scale is 0.
inline WaitAwaiter wait_seconds(float seconds) { return {Wait::Kind::GameSeconds, seconds, {}}; }
/// Seconds of real time; runs on while the game is paused or its time scaled.
inline WaitAwaiter wait_realtime(float seconds) { return {Wait::Kind::RealSeconds, seconds, {}}; }
/// Resumes in the next frame, after the frame steps.
inline WaitAwaiter next_frame() { return {Wait::Kind::NextFrame, 0, {}}; }
/// Resumes at the end of this frame, after every frame step and sequence.
inline WaitAwaiter end_of_frame() { return {Wait::Kind::EndOfFrame, 0, {}}; }
/// Resumes in the first later frame in which `done()` holds (a download, say).
inline WaitAwaiter wait_until(std::function<bool()> done) { return {Wait::Kind::Until, 0, std::move(done)}; }

}  // namespace bl
