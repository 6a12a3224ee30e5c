// A slow car let go on a climb coasts up over the crest as gravity and the
// tyres would have it: the joints between the road's slabs hold it back no more
// than the slope does.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/sim/console.h"
#include "game/level/car_manager.h"
#include "platform/input/driving_input.h"
#include "platform/vehicle/vehicle_controller.h"

namespace {

TEST(Slope, LiftingTheThrottleOnAClimbLetsTheCarRollOn) {
    // The first MR level climbs 4 m over 20 m from z = 40, then runs flat.
    for (float speed : {5.0f, 8.0f}) {
        std::ostringstream out, err;
        sim::Console c(app::AppOptions{}, out, err);
        std::istringstream in(
            "pref MRMODE 1\npref GTMODE 0\npref CurrentMRLevel 0\npref CarID 0\nstart GamePlay\n"
            "seconds 6\n");
        ASSERT_EQ(c.run(in), 0) << err.str();
        bl::Engine& e = c.engine();
        auto& input = *e.service<bl::DrivingInput>();
        bl::SceneObject& car = CarManager::Instance.get()->gameObject();
        auto& vc = *car.get_component<bl::VehicleController>();
        for (int i = 0; i < 60 * 30 && car.transform().position().z < 54; ++i) {
            input.accelerate = vc.speed() < speed;
            e.run_frame(1.0 / 60);
        }
        ASSERT_GE(car.transform().position().z, 54);
        input.clear();
        std::vector<float> v;
        for (int i = 0; i < 60 * 4; ++i) {
            e.run_frame(1.0 / 60);
            v.push_back(vc.speed());
        }
        // Gravity on the 11° climb and the rolling resistance slow it by about
        // 3 m/s²; nowhere much more than that (a tenth of a second at a time).
        float worst = 0;
        for (std::size_t i = 6; i < v.size(); ++i)
            if (v[i - 6] > 0.5f) worst = std::max(worst, (v[i - 6] - v[i]) / 0.1f);
        EXPECT_LT(worst, 4.5f) << "let go at " << speed << " m/s";
    }
}

}  // namespace
