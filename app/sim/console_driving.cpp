// The console's driving: `drive [flat] [SECONDS]` lets the autopilot drive the
// player car along its level's path (`flat`: throttle held fully down, never
// braking, as a beginner drives); `driven` tells how the last drive ended,
// `speed` reads the player car's speed and `teleport X Y Z` puts it at rest
// somewhere.
#include <cmath>
#include <memory>
#include <string>

#include "app/sim/console.h"
#include "app/sim/level_autopilot.h"
#include "platform/camera/smooth_follow.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sim {

namespace {

/// How the last `drive` ended, kept with the app it drove in.
struct DriveRecord {
    std::string outcome = "none";  // finish, failed, time, none
    double seconds = 0;            // game time driven
};

DriveRecord& record(bl::Engine& e) {
    if (auto* r = e.service<DriveRecord>()) return *r;
    return e.provide(std::make_shared<DriveRecord>());
}

void drive(Console& c, const Console::Args& args) {
    Console::Args a = args;
    const bool flat = !a.empty() && !a[0].quoted && a[0].text == "flat";
    if (flat) a.erase(a.begin());
    if (a.size() > 1) Console::fail("drive needs [flat] [SECONDS]");
    double limit = a.empty() ? -1 : Console::parse_double(a[0]);
    if (!a.empty() && !(limit >= 0)) Console::fail("SECONDS must not be negative");
    if (limit > Console::max_seconds) Console::fail("a drive longer than a day");
    std::string error;
    DriveOutcome d = drive_level(
        c.engine(), limit, c.frame_length(), [&c] { c.run_engine_frames(1); }, error, flat);
    if (!error.empty()) Console::fail(error);
    record(c.engine()) = {d.outcome, d.seconds};
}

bl::VehicleController& controller(Console& c) {
    auto* vc = c.player().get_component<bl::VehicleController>();
    if (!vc) Console::fail("the player car has no VehicleController");
    return *vc;
}

/// The player car at rest at a world position, upright with its heading kept.
void teleport(Console& c, const Console::Args& a) {
    if (a.size() != 3) Console::fail("teleport needs X Y Z");
    bl::Vec3 to{static_cast<float>(Console::parse_double(a[0])),
                static_cast<float>(Console::parse_double(a[1])),
                static_cast<float>(Console::parse_double(a[2]))};
    if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(to.z))
        Console::fail("X Y Z must be finite numbers");
    bl::SceneObject& car = c.player();
    bl::Transform& t = car.transform();
    const float yaw = bl::SmoothFollow::heading_of(t.rotation());
    // Moved by its transform, the body keeps its place in the world (and the
    // car's sequences run on); zeroed, its motion goes with it.
    t.set_pose(to, bl::Quat::angle_axis(yaw, bl::Vec3::up()));
    if (auto* rb = car.get_component<bl::Rigidbody>()) {
        rb->velocity = {};
        rb->angularVelocity = {};
    }
}

}  // namespace

void add_driving_commands(Console& console) {
    console.add_command("drive", drive);
    console.add_command("teleport", teleport);
    console.add_query("driven", [](Console& c, const Console::Args&) { return record(c.engine()).outcome; });
    console.add_query("speed", [](Console& c, const Console::Args&) {
        return format_float(std::round(controller(c).speed() * 100) / 100);
    });
    // Degrees seen from above: 0 along the world's z, rising to the right.
    console.add_query("heading", [](Console& c, const Console::Args&) {
        const float yaw = bl::SmoothFollow::heading_of(c.player().transform().rotation());
        return format_float(std::round(yaw * 100) / 100);
    });
    // Degrees the front wheels are turned (positive: right).
    console.add_query("wheels", [](Console& c, const Console::Args&) {
        return format_float(std::round(controller(c).wheel_angle() * 100) / 100);
    });
}

}  // namespace sim
