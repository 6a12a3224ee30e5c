// The console's driving: `drive [SECONDS]` lets the autopilot drive the player
// car along its level's path; `driven` tells how the last drive ended and
// `speed` reads the player car's speed.
#include <cmath>
#include <memory>
#include <string>

#include "app/sim/console.h"
#include "app/sim/level_autopilot.h"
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

void drive(Console& c, const Console::Args& a) {
    if (a.size() > 1) Console::fail("drive needs [SECONDS]");
    double limit = a.empty() ? -1 : Console::parse_double(a[0]);
    if (!a.empty() && !(limit >= 0)) Console::fail("SECONDS must not be negative");
    std::string error;
    DriveOutcome d = drive_level(
        c.engine(), limit, c.frame_length(), [&c] { c.run_frames(1); }, error);
    if (!error.empty()) Console::fail(error);
    record(c.engine()) = {d.outcome, d.seconds};
}

}  // namespace

void add_driving_commands(Console& console) {
    console.add_command("drive", drive);
    console.add_query("driven", [](Console& c, const Console::Args&) { return record(c.engine()).outcome; });
    console.add_query("speed", [](Console& c, const Console::Args&) {
        auto* vc = c.player().get_component<bl::VehicleController>();
        if (!vc) Console::fail("the player car has no VehicleController");
        return format_float(std::round(vc->speed() * 100) / 100);
    });
}

}  // namespace sim
