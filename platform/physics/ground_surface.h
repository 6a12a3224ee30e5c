#pragma once

namespace bl {

/// The ground a box makes under a car's tyres: how well they hold and how
/// much it holds the car back. A road is the default; the resistance adds to
/// the car's own, each wheel on it taking a quarter of the car's weight.
struct GroundSurface {
    float grip = 1;     ///< factor on the tyres' friction
    float rolling = 0;  ///< rolling resistance, a share of the weight on the wheel
    float drag = 0;     ///< per second: m/s² of resistance for every m/s of speed (long grass, mud)

    bool operator==(const GroundSurface&) const = default;
};

}  // namespace bl
