#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/input/driving_input.h"

namespace bl {

/// How the autopilot drives. Distances in metres, speeds in metres per second.
struct AutopilotTuning {
    float lookahead_min = 3;            ///< pure-pursuit look-ahead at a standstill
    float lookahead_per_speed = 0.22f;  ///< seconds: look-ahead grows with speed
    float lookahead_max = 12;
    float buttons_lookahead = 1.5f;  ///< with the buttons' steering, the look-ahead this much longer
    float lateral_accel = 7;         ///< m/s² allowed in turns
    float braking = 5;               ///< m/s² planned when slowing for what lies ahead
    float cruise = 1e9f;             ///< speed never asked for beyond this
    float jump_margin = 1.2f;        ///< take-off speed over the least that clears a gap
    float gap_approach = 250;        ///< metres before a gap from which its take-off speed is the aim
    float gap_probe = 4;             ///< metres below the path where ground must be
    float lost_distance = 10;        ///< this far off the path the car is found anew
    float stuck_time = 2.5f;         ///< seconds slow against the wish before backing up
    float reverse_time = 1.2f;
};

/// What the autopilot knows of the car each frame.
struct DriveState {
    Vec3 position;           ///< world, metres
    Quat rotation;           ///< world
    Vec3 velocity;           ///< world, metres per second
    float steer_limit = 30;  ///< degrees of wheel lock at full tilt or wheel at this speed
    float key_limit = 30;    ///< degrees of wheel lock a held steering button reaches at this speed
    float wheelbase = 2.7f;  ///< metres
    float top_speed = 40;    ///< metres per second
    bool grounded = true;    ///< on its wheels (not in the air over a gap)
    /// What steers the car: the buttons, the tilt or the on-screen wheel.
    enum class Steering { Buttons, Tilt, Wheel } steering = Steering::Buttons;
};

/// Drives a vehicle along a path of waypoints by setting the driving input,
/// as a player would: pure-pursuit steering toward a point ahead on the path,
/// a speed plan that slows for turns and for what lies after a jump, and the
/// speed each gap in the road needs to be cleared. Steers by what the car
/// steers by, as a player of that control scheme would: the tilt or the wheel
/// set to the wanted steering, or the steering buttons pressed in pulses
/// whose steering, as the car smooths it, comes nearest to it.
class Autopilot {
public:
    /// The road height under a point (world x, z near the given y), if there is road.
    using GroundProbe = std::function<std::optional<float>(Vec3)>;

    explicit Autopilot(const std::vector<Vec3>& waypoints, AutopilotTuning tuning = {},
                       const GroundProbe& ground = {});

    /// Sets `out` for the next `dt` seconds from the car's state.
    void update(const DriveState& car, float dt, DrivingInput& out);

    /// Metres along the path of the car's projection.
    float progress() const { return progress_; }
    float length() const { return total_; }
    /// The car has reached the last waypoint.
    bool arrived() const { return arrived_; }
    /// The speed the plan asks for at the car's place, metres per second.
    float wanted_speed() const { return wanted_; }
    /// The steering the autopilot wants, -1..1.
    float wanted_steer() const { return steer_; }
    /// Gaps found in the road: where each starts (metres along the path) and the take-off speed it needs.
    struct Gap {
        float start = 0, end = 0;
        float speed = 0;
    };
    const std::vector<Gap>& gaps() const { return gaps_; }
    /// Speed limits of the plan at every waypoint (metres per second).
    const std::vector<float>& plan() const { return limit_; }

private:
    Vec3 point_at(float s) const;
    float speed_limit_at(float s) const;
    void project(Vec3 p, bool anywhere);
    void find_gaps(const GroundProbe& ground);

    std::vector<Vec3> pts_;
    std::vector<float> at_;     // metres along the path of each waypoint
    std::vector<float> limit_;  // speed limit at each waypoint
    AutopilotTuning tune_;
    std::vector<Gap> gaps_;
    float total_ = 0;
    float progress_ = 0;
    std::size_t seg_ = 0;
    bool arrived_ = false;
    float wanted_ = 0;
    float steer_ = 0;
    float buttons_ = 0;  // the button steering as the vehicle smooths it
    float owed_ = 0;     // steering wanted and not yet given by the buttons, full-scale seconds
    float stuck_ = 0;
    float reversing_ = 0;
    bool placed_ = false;
};

}  // namespace bl
