#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace game {

/// The replay file's format version: the first line is "brisklane-replay 1".
inline constexpr int kReplayFormatVersion = 1;
/// A run is recorded for at most ten minutes of driving.
inline constexpr std::int64_t kMaxReplaySteps = 36000;
/// A replay file larger than this is refused.
inline constexpr std::size_t kMaxReplayBytes = 4u << 20;
/// Levels per mode (level indices 0 to 18).
inline constexpr int kReplayLevelsPerMode = 19;
/// Cars (indices 0 to 8).
inline constexpr int kReplayCars = 9;

/// The driver's controls at one physics step, as the player car reads them.
struct StepInput {
    bool accelerate = false;
    bool brake = false;
    bool left = false;
    bool right = false;
    float tilt = 0;   ///< the device's tilt, -1..1
    float wheel = 0;  ///< the on-screen wheel, -1..1
    float stick = 0;  ///< a pad's stick, -1..1
    /// Bit for bit: -0 and 0 are told apart, as the steering may tell them.
    bool same(const StepInput& o) const;
};

/// What a run was driven on: a shipped level, or a course from a file named
/// by the hash of its content.
struct ReplayCourse {
    enum class Kind { GT, MR, File };
    Kind kind = Kind::GT;
    int level = 0;        ///< zero-based level index (GT, MR)
    std::string content;  ///< sixteen hexadecimal digits (File)

    /// As the replay file writes it: "level gt 4" (the level as players
    /// count, from 1), "course 5f3a9c0d1e2b4a67".
    std::string statement() const;
    /// The file names under which the game keeps its replays: "gt-04",
    /// "course-5f3a9c0d1e2b4a67".
    std::string file_stem() const;
    /// For messages: "GT level 4", "the course file 5f3a9c0d1e2b4a67".
    std::string describe() const;
    bool operator==(const ReplayCourse& o) const;
};

/// One item of a run's timeline, in the order it happened.
struct ReplayItem {
    enum class Kind {
        Steps,     ///< `count` physics steps driven with `input`
        Controls,  ///< from the next step on the control scheme is `controls`
        Torque,    ///< from the next step on the car's engine torque is `torque`
        Revive,    ///< a revive was applied (a watched advertisement paid for it)
        Reset,     ///< the player asked for the car to be lifted (the reset button)
    };
    Kind kind = Kind::Steps;
    std::int64_t count = 0;
    StepInput input;
    int controls = 0;
    float torque = 0;

    static ReplayItem of(Kind k) {
        ReplayItem it;
        it.kind = k;
        return it;
    }
};

/// How the recorded run ended.
struct ReplayResult {
    bool finished = false;
    /// The step that crossed the finish, or the last step of a run that did not.
    std::int64_t step = 0;
    bl::Vec3 position;  ///< the car's pose after that step
    bl::Quat rotation;
};

/// A recorded level run: what it was driven on and with, the controls of
/// every physics step from the start of the level clock, and its outcome.
struct Replay {
    std::string game;  ///< the version of the game that recorded it
    ReplayCourse course;
    int car = 0;
    int controls = 0;         ///< the control scheme when the clock started (0 buttons, 1 tilt, 2 wheel)
    std::string layout;       ///< the hash of the laid-out course, sixteen hexadecimal digits
    double frame = 1.0 / 60;  ///< seconds of real time per frame while it was recorded
    float torque = 0;         ///< the car's engine torque when the clock started
    std::vector<ReplayItem> timeline;
    ReplayResult result;

    /// Physics steps the timeline covers.
    std::int64_t steps() const;
    /// Adds one step driven with `input` (run-length encoded).
    void add_step(const StepInput& input);
    /// Keeps the first `n` steps of the timeline and the items between them.
    void truncate(std::int64_t n);
};

/// A replay read from its text, or the line that says why not:
/// "line N: reason", or a reason of the whole file.
struct ReplayRead {
    std::optional<Replay> replay;
    std::string error;
};

/// Reads a replay from the text of a replay file. Anything at all may come
/// in: it is refused with a reason, never trusted.
ReplayRead parse_replay(std::string_view text);

/// The text of a replay file that reads back as `replay`, bit for bit.
std::string format_replay(const Replay& replay);

/// A float as the replay file writes it: hexadecimal, exact ("0x1.8p+1").
std::string exact_float(double v);

/// The car's pose after every step of a run, for the ghost: poses[0] where
/// it stood when the clock started, poses[s] after step s, and on past the
/// finish for as long as the car ran on before it was hidden.
struct GhostTrack {
    struct Pose {
        bl::Vec3 position;
        bl::Quat rotation;
    };
    std::uint64_t replay_hash = 0;  ///< ContentHash of the replay file it belongs to
    std::string course;             ///< the replay's course statement ("level gt 4")
    std::string layout;             ///< the replay's layout hash
    int car = 0;                    ///< the car the run was driven with
    std::vector<Pose> poses;
};

/// The bytes of a ghost file: a header, the poses, a checksum.
std::string format_ghost(const GhostTrack& track);
/// A ghost file read back; null with `error` when it is damaged or not one.
std::optional<GhostTrack> parse_ghost(std::string_view bytes, std::string& error);

}  // namespace game
