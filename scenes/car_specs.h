#pragma once

#include <array>

#include "platform/engine/assets.h"

namespace scenes {

/// One car of the showroom: what its spec sheet shows and how its vehicle
/// controller is tuned. The level scene's cars and the menu's sheets read the
/// same entry, so the figures shown are the figures driven.
struct CarSpec {
    const char* name;
    float top_speed_kmh;   ///< shown, and the controller's top speed (km/h; the controller takes m/s)
    float accel_0_100_s;   ///< shown: seconds from 0 to 100 km/h on flat road
    int handling;          ///< shown: 1..10
    float maxMotorTorque;  ///< newton metres at the driven wheels
    float maxSteerAngle;   ///< degrees
    float grip;            ///< tyre friction factor
    float mass_kg;
    bl::Color color;

    /// The controller's top speed, metres per second.
    constexpr float top_speed_ms() const { return top_speed_kmh / 3.6f; }
};

/// The nine cars, in showroom order (car index 0 to 8); later cars are better.
inline constexpr std::array<CarSpec, 9> kCarSpecs{{
    {"Pebble", 150, 9.8f, 4, 1100, 28, 0.90f, 1250, {0.90f, 0.22f, 0.20f, 1}},
    {"Sparrow", 165, 8.9f, 5, 1250, 29, 0.95f, 1220, {0.98f, 0.62f, 0.12f, 1}},
    {"Kestrel", 180, 8.0f, 5, 1400, 30, 1.00f, 1200, {0.96f, 0.86f, 0.20f, 1}},
    {"Hornet", 195, 7.2f, 6, 1550, 31, 1.05f, 1180, {0.35f, 0.80f, 0.30f, 1}},
    {"Squall", 210, 6.5f, 7, 1700, 32, 1.10f, 1160, {0.18f, 0.75f, 0.85f, 1}},
    {"Meteor", 225, 5.8f, 7, 1850, 33, 1.15f, 1140, {0.22f, 0.42f, 0.92f, 1}},
    {"Tempest", 240, 5.1f, 8, 2000, 34, 1.20f, 1120, {0.55f, 0.30f, 0.88f, 1}},
    {"Cyclone", 255, 4.5f, 9, 2200, 35, 1.25f, 1100, {0.92f, 0.36f, 0.70f, 1}},
    {"Zenith", 275, 3.9f, 10, 2400, 36, 1.30f, 1080, {0.95f, 0.95f, 0.97f, 1}},
}};

}  // namespace scenes
