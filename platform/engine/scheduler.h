#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/routine.h"

namespace bl {

class Component;

/// The clock readings that waits are measured against.
struct Clock {
    double game_time = 0;    ///< seconds of game time since the app started
    double real_time = 0;    ///< seconds of real time since the app started
    double real_dt = 0;      ///< this frame's duration in real time
    float delta_time = 0;    ///< this frame's duration in game time
    float time_scale = 1;    ///< 0 stops game time
    std::int64_t frame = 0;  ///< 1 in the first frame
};

/// Seconds by which a clock may fall short of a due time and still count as
/// there: sums of frame lengths (1/60 s) are not exact in binary.
inline constexpr double kTimeEpsilon = 1e-6;

/// Runs the timed sequences of every component. Sequences are resumed in the
/// order in which they were started; a sequence started during a pass first
/// runs to its first wait at once, and is resumed by later passes only.
class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Starts `routine` on `owner` and runs it up to its first wait.
    void start(Component& owner, Routine routine);
    /// Ends every sequence of `owner`. A sequence that is running now completes
    /// its current step and is ended at its next wait.
    void stop(const Component& owner);
    /// Resumes every sequence whose wait (other than end-of-frame) is over.
    void resume_due();
    /// Resumes every sequence waiting for the end of this frame.
    void resume_end_of_frame();
    /// Number of sequences alive.
    std::size_t size() const;
    /// Called by awaiters: records the wait that `promise` suspends on.
    void record(Wait& wait, Wait::Kind kind, double seconds);

private:
    struct Entry {
        Component* owner = nullptr;
        std::vector<Routine::Handle> stack;  // innermost sub-sequence last
        bool running = false;
        bool cancelled = false;
    };
    void drive(Entry& e);
    bool due(const Wait& w) const;
    void pass(bool end_of_frame);
    void compact();
    static void destroy(Entry& e);

    const Clock& clock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> incoming_;
    int passes_ = 0;
    std::int64_t end_pass_frame_ = -1;
};

}  // namespace bl
