#include "platform/vehicle/autopilot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/vehicle/vehicle_fixture.h"

namespace bl::test {
namespace {

TEST(Autopilot, PlansSlowerForSharperBendsAndFindsTheSpeedAGapNeeds) {
    // A straight, a right angle, a straight; then a 10 m gap in the road.
    std::vector<Vec3> path{{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 150}};
    auto ground = [](Vec3 p) -> std::optional<float> {
        if (p.x > 40 && p.z > 100 && p.z < 110) return std::nullopt;
        return 0.0f;
    };
    AutopilotTuning t;
    Autopilot a(path, t, ground);
    ASSERT_EQ(a.plan().size(), 4u);
    EXPECT_GT(a.plan()[0], 1e6f);  // the ends of the path do not bend
    // A right angle over 10 m of arc: radius 10/(π/2); speed from the grip allowed.
    EXPECT_NEAR(a.plan()[1], std::sqrt(t.lateral_accel * 10 / 1.5708f), 0.05f);
    ASSERT_EQ(a.gaps().size(), 1u);
    const auto& g = a.gaps()[0];
    EXPECT_NEAR(g.start, 149, 1.1f);  // 50 + 50 + 50 m along the path, less a step of the probe
    // Level lip, level landing: no speed lifts the car over; it is left to the run-up.
    EXPECT_TRUE(std::isinf(g.speed));

    // A kicker before the gap: 30° up; the speed that flies 12 m (to 2 m onto the landing).
    std::vector<Vec3> ramp{{0, 0, 0}, {0, 0, 96}, {0, 2.31f, 100}, {0, 2.31f, 110}, {0, 2.31f, 150}};
    auto ground2 = [](Vec3 p) -> std::optional<float> {
        if (p.z > 100.5f && p.z < 110) return std::nullopt;
        return p.z < 100 ? p.y : 2.31f;
    };
    Autopilot b(ramp, t, ground2);
    ASSERT_EQ(b.gaps().size(), 1u);
    const float angle = std::atan2(2.31f, 4.0f), reach = 12.0f;
    const float least =
        std::sqrt(9.81f * reach * reach / (2 * std::cos(angle) * std::cos(angle) * reach * std::tan(angle)));
    EXPECT_NEAR(b.gaps()[0].speed, least * t.jump_margin, least * 0.15f);
}

// It steers by what the scheme steers by, and by nothing else: with the
// buttons it presses the one toward the path.
TEST(Autopilot, SteersTowardThePathWithTheSchemesOwnInput) {
    using S = DriveState::Steering;
    for (S scheme : {S::Buttons, S::Tilt, S::Wheel}) {
        std::vector<Vec3> path{{0, 0, 0}, {0, 0, 100}};
        Autopilot a(path);
        DrivingInput in;
        DriveState car;
        car.steering = scheme;
        car.position = {3, 0, 10};  // right of the line, facing along it
        a.update(car, 1.0f / 20, in);
        EXPECT_LT(a.wanted_steer(), -0.2f);  // steer left, back to it
        EXPECT_FLOAT_EQ(in.tilt, scheme == S::Tilt ? a.wanted_steer() : 0);
        EXPECT_FLOAT_EQ(in.wheel, scheme == S::Wheel ? a.wanted_steer() : 0);
        EXPECT_EQ(in.left, scheme == S::Buttons);
        EXPECT_FALSE(in.right);
        EXPECT_EQ(in.stick, 0);
        EXPECT_TRUE(in.accelerate);
        // In the air over a gap it comes down straight.
        car.grounded = false;
        a.update(car, 1.0f / 20, in);
        EXPECT_EQ(a.wanted_steer(), 0);
        EXPECT_FALSE(in.brake);
        car.grounded = true;
        car.position = {0, 0, 99.5f};
        a.update(car, 1.0f / 20, in);
        EXPECT_TRUE(a.arrived());
    }
}

// With each control scheme, the default buttons first.
TEST(Autopilot, DrivesATestTrackWithTurnsAndAJumpToTheEnd) {
    using S = DriveState::Steering;
    for (S scheme : {S::Buttons, S::Tilt, S::Wheel}) {
        // An L of road with a kicker and a gap on the second leg, as a course is built.
        PhysicsFixture f;
        SceneBuilder b("Track");
        auto road = [&b](const char* name, Vec3 at, Vec3 size, Quat rot = {}) {
            b.object(name).at(at).rot(rot).add("BoxCollider").set("size", size);
        };
        road("Leg1", {0, -0.2f, 60}, {14, 0.4f, 140});
        road("Corner", {0, -0.2f, 137}, {30, 0.4f, 14});
        const float pitch = std::atan2(1.5f, 10.0f) * 57.2958f;
        road("Leg2a", {30, -0.2f, 137}, {14, 0.4f, 40}, Quat::angle_axis(90, Vec3::up()));  // along +x
        road("Kicker", {55, 0.55f, 137}, {14, 0.4f, 10.2f},
             Quat::angle_axis(90, Vec3::up()) * Quat::angle_axis(-pitch, Vec3::right()));
        road("Leg2b", {100, -0.2f, 137}, {14, 0.4f, 60}, Quat::angle_axis(90, Vec3::up()));
        add_car(b, "Car", {0, VehicleController::kRideHeight, 0});
        f.load(std::move(b));
        f.frames(2);
        std::vector<Vec3> path{{0, 0, 0},    {0, 0, 125},     {3, 0, 133},  {12, 0, 137},
                               {50, 0, 137}, {60, 1.5f, 137}, {70, 0, 137}, {125, 0, 137}};
        Autopilot pilot(path, {}, [&f](Vec3 p) -> std::optional<float> {
            auto hit = f.world.ray_hit(p, p - Vec3{0, 5, 0});
            return hit ? std::optional<float>(hit->y) : std::nullopt;
        });
        ASSERT_EQ(pilot.gaps().size(), 1u);
        SceneObject& car = f.obj("Car");
        auto& vc = *car.get_component<VehicleController>();
        VehicleController::accelerometer_steering = scheme == S::Tilt;
        VehicleController::wheel_steering = scheme == S::Wheel;
        double t = 0;
        const double dt = 1.0 / 20;
        for (; t < 40 && !pilot.arrived(); t += dt) {
            DriveState s;
            s.position = car.transform().position();
            s.rotation = car.transform().rotation();
            s.velocity = car.get_component<Rigidbody>()->velocity;
            s.steer_limit = vc.steer_limit(vc.speed());
            s.key_limit = vc.key_limit(vc.speed());
            s.wheelbase = vc.wheelbase();
            s.top_speed = vc.topSpeed;
            s.steering = scheme;
            pilot.update(s, static_cast<float>(dt), f.input);
            f.frames(1, dt);
            ASSERT_GT(car.transform().position().y, -1) << "fell off at t=" << t;
        }
        VehicleController::accelerometer_steering = VehicleController::wheel_steering = false;
        const int which = static_cast<int>(scheme);
        EXPECT_TRUE(pilot.arrived()) << which;
        EXPECT_LT(t, 25) << which;
        EXPECT_NEAR(car.transform().position().z, 137, 2.5f) << which;
    }
}

}  // namespace
}  // namespace bl::test
