// What the desktop's benchmark and the page's share: the figures of a run of
// frames, the first level it drives, and the autopilot that drives it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/modes.h"
#include "app/sim/level_autopilot.h"
#include "platform/engine/engine.h"
#include "platform/input/driving_input.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

// Turns a run's frame times, given in seconds, into one line of milliseconds, and supplies what
// the run needs: a script that loads the level and a driver for the car. frame_times_line takes
// its median and 99th percentile from percentile and finds the longest itself; an empty run prints
// zeros. make_pilot returns an empty function unless the scene is GamePlay and the player's car is
// there, so it has to be called after the script's load.
std::string frame_times_line(const char* what, const std::vector<double>& times) {
    const double med = percentile(times, 0.5) * 1000, p99 = percentile(times, 0.99) * 1000;
    const double longest = times.empty() ? 0 : *std::max_element(times.begin(), times.end()) * 1000;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s: median %.2f ms (%.0f fps), 99th percentile %.2f ms (%.0f fps), longest %.2f ms", what,
                  med, med > 0 ? 1000 / med : 0, p99, p99 > 0 ? 1000 / p99 : 0, longest);
    return line;
}

const char* const kBenchScript =
    "pref CarID 0\n"
    "pref GTMODE 1\n"
    "pref MRMODE 0\n"
    "pref CurrentGTLevel 0\n"
    "load GamePlay\n"
    "await scene == GamePlay 20\n";

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, counted from one: with 5 times and q 0.5, ceil(2.5) is 3, so index 2, the
    // middle one.
    auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

std::function<void(bl::DrivingInput&)> make_pilot(bl::Engine& e) {
    if (!e.service<bl::PhysicsWorld>() || e.scene_name() != "GamePlay") return {};
    bl::SceneObject* car = e.find_with_tag("Player");
    auto* vc = car ? car->get_component<bl::VehicleController>() : nullptr;
    if (!vc) return {};
    auto pilot = std::make_shared<bl::Autopilot>(sim::level_autopilot(e, sim::level_path(e), *vc));
    // The engine is held by reference and must outlive this function. Copies of the function share
    // one pilot and its state.
    return [pilot, &e](bl::DrivingInput& in) {
        bl::SceneObject* player = e.find_with_tag("Player");
        auto* controller = player ? player->get_component<bl::VehicleController>() : nullptr;
        if (!controller) {
            in.clear();
            return;
        }
        pilot->update(sim::drive_state_of(*player, *controller),
                      e.delta_time() > 0 ? e.delta_time() : 1.0f / 60, in);
    };
}

}  // namespace desktop
