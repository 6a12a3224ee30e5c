/*
 * Drives coroutine-based timed sequences from a frame clock. Each entry holds a stack of coroutine
 * handles, and only the innermost one is resumed. An awaiter writes what it waits for into its
 * promise and suspends; later passes compare that record with the clock and drive the entry on to
 * its next wait. Entries that end or are stopped keep an empty stack until no pass is running, so
 * the list being iterated never changes under the loop.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/engine/assert.h"

namespace bl {

namespace {
// Frame lengths are sums of floats; a wait that lands on a frame boundary must
// not slip a frame because of the last bit.
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
    std::fputs("brisklane: an exception escaped a timed sequence\n", stderr);
    std::terminate();
}

void Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    BL_ASSERT(parent.promise().scheduler &&
              "a timed sequence waited without being started by start_routine()");
    // Only hands the child over: drive() takes it after the parent suspends, pushes it on the
    // stack and resumes it. The child needs the scheduler pointer for its own waits.
    parent.promise().child = child;
    parent.promise().wait.kind = Wait::Kind::Child;
    child.promise().scheduler = parent.promise().scheduler;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    BL_ASSERT(p.scheduler && "a timed sequence waited without being started by start_routine()");
    p.wait.predicate = std::move(predicate);
    p.scheduler->record(p.wait, kind, seconds);
}

void Scheduler::record(Wait& wait, Wait::Kind kind, double seconds) {
    wait.kind = kind;
    wait.frame = clock_.frame;
    switch (kind) {
        case Wait::Kind::GameSeconds: wait.until = clock_.game_time + seconds; break;
        case Wait::Kind::RealSeconds: wait.until = clock_.real_time + seconds; break;
        // In frame 7 before the end pass, 6 is stored, so 7 > 6 resumes it this frame; once that
        // pass has begun, 7 is stored and it waits for frame 8.
        case Wait::Kind::EndOfFrame:
            // Asked for before this frame's end-of-frame point: this frame's end.
            if (end_pass_frame_ != clock_.frame) wait.frame = clock_.frame - 1;
            break;
        default: break;
    }
}

Scheduler::~Scheduler() {
    for (auto& e : entries_) destroy(*e);
    for (auto& e : incoming_) destroy(*e);
}

void Scheduler::destroy(Entry& e) {
    while (!e.stack.empty()) {
        e.stack.back().destroy();
        e.stack.pop_back();
    }
}

void Scheduler::start(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return;
    h.promise().scheduler = this;
    auto entry = std::make_unique<Entry>();
    entry->owner = &owner;
    entry->stack.push_back(h);
    // The entry lives on the heap, so this reference survives the move into the list and any later
    // growth of it.
    Entry& e = *entry;
    (passes_ > 0 ? incoming_ : entries_).push_back(std::move(entry));
    drive(e);
}

void Scheduler::drive(Entry& e) {
    e.running = true;
    while (!e.stack.empty() && !e.cancelled) {
        auto h = e.stack.back();
        h.resume();
        if (h.done()) {
            h.destroy();
            e.stack.pop_back();
            continue;  // the enclosing sequence goes on after its co_await
        }
        // Taking the child also clears the field, so the parent's next ordinary wait doesn't push
        // a stale handle.
        if (auto child = std::exchange(h.promise().child, {})) {
            e.stack.push_back(child);
            continue;
        }
        break;
    }
    e.running = false;
    if (e.cancelled) destroy(e);
}

void Scheduler::stop(const Component& owner) {
    auto cancel = [&](std::vector<std::unique_ptr<Entry>>& list) {
        for (auto& e : list) {
            if (e->owner != &owner || e->cancelled) continue;
            e->cancelled = true;
            // A running coroutine isn't suspended and must not be destroyed; drive() sees the flag
            // and destroys the stack once control returns to it.
            if (!e->running) destroy(*e);
        }
    };
    cancel(entries_);
    cancel(incoming_);
    if (passes_ == 0) compact();
}

bool Scheduler::due(const Wait& w) const {
    // A wait never ends in the frame that recorded it, so even a wait of 0 seconds takes one
    // frame.
    if (clock_.frame <= w.frame) return false;
    switch (w.kind) {
        case Wait::Kind::NextFrame: return true;
        case Wait::Kind::GameSeconds: return clock_.game_time + kTimeEpsilon >= w.until;
        case Wait::Kind::RealSeconds: return clock_.real_time + kTimeEpsilon >= w.until;
        case Wait::Kind::Until: return !w.predicate || w.predicate();
        default: return false;
    }
}

void Scheduler::pass(bool end_of_frame) {
    ++passes_;
    // Index loop: sequences started during the pass land in incoming_.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.cancelled || e.running || e.stack.empty()) continue;
        const Wait& w = e.stack.back().promise().wait;
        bool go = end_of_frame ? (w.kind == Wait::Kind::EndOfFrame && clock_.frame > w.frame)
                               : (w.kind != Wait::Kind::EndOfFrame && due(w));
        if (go) drive(e);
    }
    --passes_;
    if (passes_ == 0) compact();
}

void Scheduler::resume_due() { pass(false); }

void Scheduler::resume_end_of_frame() {
    // Set before the pass, so that a sequence which waits for end of frame again during it is held
    // until the next frame.
    end_pass_frame_ = clock_.frame;
    pass(true);
}

void Scheduler::compact() {
    // Survivors keep their places and newcomers go behind them, which preserves the starting
    // order.
    std::erase_if(entries_, [](const auto& e) { return e->stack.empty(); });
    for (auto& e : incoming_) {
        if (!e->stack.empty()) entries_.push_back(std::move(e));
    }
    incoming_.clear();
}

std::size_t Scheduler::size() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += !e->stack.empty();
    for (auto& e : incoming_) n += !e->stack.empty();
    return n;
}

}  // namespace bl
