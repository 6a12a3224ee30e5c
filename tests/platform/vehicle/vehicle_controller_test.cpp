#include <gtest/gtest.h>

#include <cmath>

#include "scenes/car_specs.h"
#include "tests/platform/vehicle/vehicle_fixture.h"

namespace bl::test {
namespace {

struct Drive : PhysicsFixture {
    explicit Drive(const CarSetup& s = {}) {
        SceneBuilder b("T");
        add_ground(b, 400, 8000);  // long enough for the fastest car to reach its top speed
        add_car(b, "Car", {0, VehicleController::kRideHeight, -3900}, s);
        load(std::move(b));
        VehicleController::accelerometer_steering = false;
        VehicleController::wheel_steering = false;
    }
    SceneObject& car() { return obj("Car"); }
    VehicleController& vc() { return *car().get_component<VehicleController>(); }
    /// Seconds until the car first reaches `speed`, or -1.
    double time_to(float speed, double limit) {
        for (double t = 0; t < limit; t += 1.0 / 60) {
            frames(1);
            if (vc().speed() >= speed) return t;
        }
        return -1;
    }
};

TEST(VehicleController, StandsStillAtItsRideHeight) {
    Drive d;
    d.seconds(3);
    Vec3 p = d.car().transform().position();
    EXPECT_TRUE(d.vc().has_vehicle());
    EXPECT_EQ(d.vc().wheels_on_ground(), 4);
    EXPECT_NEAR(p.y, VehicleController::kRideHeight, 0.01f);
    EXPECT_NEAR(p.x, 0, 0.01f);
    EXPECT_NEAR(p.z, -3900, 0.01f);
    EXPECT_NEAR(d.vc().speed(), 0, 0.01f);
    // Only the wheels touch the road: the body does not collide with it.
    EXPECT_TRUE(d.contacts().empty());
}

TEST(VehicleController, AcceleratesAsItsSpecSheetSaysAndHoldsTheTopSpeed) {
    // The first and the last car of the showroom: 0-100 km/h as shown, within 10 %.
    for (std::size_t k : {std::size_t{0}, std::size_t{8}}) {
        const scenes::CarSpec& spec = scenes::kCarSpecs[k];
        Drive d({spec.mass_kg, spec.maxMotorTorque, spec.top_speed_ms(), spec.grip, spec.maxSteerAngle});
        d.seconds(0.5);
        d.input.accelerate = true;
        double t = d.time_to(100 / 3.6f, 30);
        EXPECT_NEAR(t, spec.accel_0_100_s, spec.accel_0_100_s * 0.1) << spec.name;
        d.seconds(40);
        EXPECT_LE(d.vc().speed(), spec.top_speed_ms() + 0.2f) << spec.name;
        EXPECT_GE(d.vc().speed(), spec.top_speed_ms() - 1.0f) << spec.name;
    }
}

TEST(VehicleController, MoreTorqueAcceleratesHarder) {
    Drive slow, fast;
    fast.vc().maxMotorTorque = 3000;  // what the test aid raises it to
    slow.input.accelerate = fast.input.accelerate = true;
    double a = slow.time_to(20, 30), b = fast.time_to(20, 30);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_LT(b, a * 0.7);
}

TEST(VehicleController, BrakesStopAndReverseBacksUp) {
    Drive d;
    d.input.accelerate = true;
    ASSERT_GT(d.time_to(20, 20), 0);
    d.input.accelerate = false;
    d.input.brake = true;
    double stop = -1;
    for (double t = 0; t < 10; t += 1.0 / 60) {
        d.frames(1);
        if (d.vc().speed() < 0.1f) {
            stop = t;
            break;
        }
    }
    // 3000 N m over the wheels' radius brakes 1200 kg at about 7.8 m/s².
    EXPECT_NEAR(stop, 20 / 7.8, 0.6);
    d.seconds(3);
    EXPECT_LT(d.vc().speed(), -3);
    d.input.brake = false;
    d.seconds(12);
    EXPECT_NEAR(d.vc().speed(), 0, 0.05f);  // let go: it rolls to a stop and stays
}

TEST(VehicleController, SteeringSourceFollowsTheTwoSwitches) {
    struct Case {
        const char* name;
        bool accelerometer, wheel;
        void (*set)(DrivingInput&);
        bool turns;
    } cases[] = {
        {"buttons", false, false, [](DrivingInput& in) { in.right = true; }, true},
        {"buttons: the stick", false, false, [](DrivingInput& in) { in.stick = 1; }, true},
        {"buttons ignore the wheel", false, false, [](DrivingInput& in) { in.wheel = 1; }, false},
        {"buttons ignore the tilt", false, false, [](DrivingInput& in) { in.tilt = 1; }, false},
        {"tilt", true, false, [](DrivingInput& in) { in.tilt = 0.8f; }, true},
        {"tilt ignores the stick", true, false, [](DrivingInput& in) { in.stick = 1; }, false},
        {"tilt: a key still steers", true, false, [](DrivingInput& in) { in.right = true; }, true},
        {"wheel", false, true, [](DrivingInput& in) { in.wheel = 0.8f; }, true},
        {"wheel ignores the tilt", false, true, [](DrivingInput& in) { in.tilt = 1; }, false},
        {"wheel: a key still steers", false, true, [](DrivingInput& in) { in.right = true; }, true},
    };
    for (const Case& c : cases) {
        Drive d;
        VehicleController::accelerometer_steering = c.accelerometer;
        VehicleController::wheel_steering = c.wheel;
        d.input.accelerate = true;
        d.seconds(2);
        c.set(d.input);
        d.seconds(2);
        float h = heading_deg(d.car().transform());
        if (c.turns) EXPECT_GT(h, 20) << c.name;  // to the right: +z turns toward +x
        else EXPECT_NEAR(h, 0, 1) << c.name;
        EXPECT_GT(d.vc().steer, c.turns ? 0.5f : -0.01f) << c.name;
    }
    VehicleController::accelerometer_steering = VehicleController::wheel_steering = false;
}

TEST(VehicleController, OnlyThePlayerCarListensToTheDriver) {
    CarSetup s;
    s.player = false;
    Drive d(s);
    d.input.accelerate = true;
    d.seconds(2);
    EXPECT_NEAR(d.vc().speed(), 0, 0.05f);
    d.vc().throttle = 1;  // its own input fields drive it
    d.vc().steer = -1;
    d.seconds(2);
    EXPECT_GT(d.vc().speed(), 4);
    EXPECT_LT(heading_deg(d.car().transform()), -20);
}

TEST(VehicleController, PutBackLikeTheGameRestsAtThePose) {
    Drive d;
    d.input.accelerate = true;
    d.input.right = true;
    d.seconds(3);
    // Kinematic, switched off, placed, switched on, released: all in one frame.
    SceneObject& car = d.car();
    auto* rb = car.get_component<Rigidbody>();
    rb->set_kinematic(true);
    rb->velocity = {};
    rb->angularVelocity = {};
    car.set_active(false);
    const Pose pose{{30, VehicleController::kRideHeight, -3800}, Quat::angle_axis(90, Vec3::up())};
    car.transform().set_pose(pose.position, pose.rotation);
    const Quat placed = car.transform().rotation();
    car.set_active(true);
    rb->set_kinematic(false);
    d.input.clear();
    d.seconds(2);
    // At rest on its wheels it is held exactly where it was put, until driven.
    EXPECT_TRUE(d.world.is_parked(car));
    EXPECT_EQ(car.transform().position(), pose.position);
    EXPECT_EQ(car.transform().rotation(), placed);
    d.input.accelerate = true;
    d.seconds(1);
    EXPECT_FALSE(d.world.is_parked(car));
    EXPECT_GT(car.transform().position().x, pose.position.x + 1);  // heading +x
    EXPECT_EQ(d.vc().wheels_on_ground(), 4);
}

}  // namespace
}  // namespace bl::test

namespace bl::test {
namespace {

CarSetup showroom(std::size_t k) {
    const scenes::CarSpec& s = scenes::kCarSpecs[k];
    return {s.mass_kg, s.maxMotorTorque, s.top_speed_ms(), s.grip, s.maxSteerAngle};
}

/// Drives straight up to `speed` and holds it there (the accelerator on and off).
void hold_speed(Drive& d, float speed, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        d.input.accelerate = d.vc().speed() < speed;
        d.frames(1);
    }
}

TEST(VehicleController, ATapAtRoadSpeedMovesTheCarAboutALane) {
    // A quarter-second tap of a steering button, the slowest and the grippiest car.
    for (std::size_t k : {std::size_t{0}, std::size_t{8}}) {
        for (float speed : {20.0f, 30.0f}) {
            Drive d(showroom(k));
            d.input.accelerate = true;
            ASSERT_GT(d.time_to(speed, 30), 0);
            const float x0 = d.car().transform().position().x;
            d.input.right = true;
            hold_speed(d, speed, 0.25);
            d.input.right = false;
            hold_speed(d, speed, 1);
            const float moved = d.car().transform().position().x - x0;
            const std::string what = std::string(scenes::kCarSpecs[k].name) + " at " + std::to_string(speed);
            EXPECT_GT(moved, 1.0f) << what;
            EXPECT_LT(moved, 3.8f) << what;
            EXPECT_LT(heading_deg(d.car().transform()), 10) << what;
            hold_speed(d, speed, 1);
            // Two seconds on, still on a 14 m road driven down its middle.
            EXPECT_LT(d.car().transform().position().x - x0, 7.0f) << what;
        }
    }
}

// A key and a pad's stick turn the wheels to the keys' angle, a share of it
// for a stick part-way over; the angle shrinks with speed, never beyond full lock.
TEST(VehicleController, TheStickSteersInProportionToTheKeysAngle) {
    Drive d(showroom(0));
    float last = 1e9f;
    for (float speed : {8.0f, 14.0f, 24.0f, 32.0f}) {
        const float limit = d.vc().key_limit(speed);
        EXPECT_LE(limit, d.vc().steer_limit(speed)) << speed;
        EXPECT_LT(limit, last) << speed;
        last = limit;
    }
    d.input.accelerate = true;
    ASSERT_GT(d.time_to(20, 30), 0);
    struct Case {
        bool key;
        float stick, share;
    } cases[] = {{true, 0, 1}, {false, 1, 1}, {false, 0.5f, 0.5f}, {false, -0.25f, -0.25f}};
    for (const Case& c : cases) {
        d.input.right = c.key;
        d.input.stick = c.stick;
        d.frames(6);
        EXPECT_NEAR(d.vc().wheel_angle(), c.share * d.vc().key_limit(d.vc().speed()), 0.05f)
            << c.stick << (c.key ? " with the key" : "");
        d.input.right = false;
        d.input.stick = 0;
        d.frames(6);
        EXPECT_EQ(d.vc().wheel_angle(), 0);
    }
}

// The same car on the road and on grass: on the grass the throttle held gets
// it far less speed, let go it stops sooner, and at full lock it turns less
// hard, without spinning.
TEST(VehicleController, GrassHoldsTheCarBackAndGripsLess) {
    struct Run {
        float top = 0;       // m/s after 15 s of throttle
        float coast = 0;     // metres rolled from 15 m/s, the pedals let go
        float sideways = 0;  // m/s² at full lock, the throttle held for 15 m/s
        float slip = 0;      // degrees between heading and travel then
    };
    auto drive = [](bool grass) {
        PhysicsFixture f;
        SceneBuilder b("T");
        auto g = b.object("Ground").at({0, -0.5f, 0});
        auto& box = g.add("BoxCollider").set("size", Vec3{400, 1, 8000});
        if (grass) {
            const GroundSurface& s = kVehicleTuning.grass;
            box.set("grip", s.grip).set("rolling", s.rolling).set("drag", s.drag);
        }
        add_car(b, "Car", {0, VehicleController::kRideHeight, -3900}, showroom(0));
        f.load(std::move(b));
        VehicleController::accelerometer_steering = VehicleController::wheel_steering = false;
        SceneObject& car = f.obj("Car");
        auto& vc = *car.get_component<VehicleController>();
        Run r;
        f.input.accelerate = true;
        f.seconds(15);
        r.top = vc.speed();
        EXPECT_EQ(vc.wheels_off_road(), grass ? 4 : 0);
        f.input.accelerate = false;
        while (vc.speed() > 15) f.frames(1);
        const float z0 = car.transform().position().z;
        f.seconds(10);
        r.coast = car.transform().position().z - z0;
        VehicleController::wheel_steering = true;
        f.input.wheel = 1;
        for (int i = 0; i < 600; ++i) {
            f.input.accelerate = vc.speed() < 15;
            f.frames(1);
        }
        VehicleController::wheel_steering = false;
        const Vec3 v = car.get_component<Rigidbody>()->velocity;
        r.sideways = vc.speed() * car.get_component<Rigidbody>()->angularVelocity.y;
        r.slip = std::fabs(
            std::remainder(heading_deg(car.transform()) - std::atan2(v.x, v.z) * 180 / 3.14159265f, 360.0f));
        return r;
    };
    const Run road = drive(false), grass = drive(true);
    EXPECT_LT(grass.top, 0.7f * road.top) << grass.top << " against " << road.top;
    EXPECT_LT(grass.coast, 0.6f * road.coast) << grass.coast << " against " << road.coast;
    EXPECT_LT(grass.sideways, 0.7f * road.sideways) << grass.sideways << " against " << road.sideways;
    EXPECT_GT(grass.sideways, 2) << "on grass the car hardly turns";
    EXPECT_LT(grass.slip, 12) << "on grass the car spins";
}

TEST(VehicleController, FullLockAtRoadSpeedTurnsWithoutSliding) {
    for (std::size_t k : {std::size_t{0}, std::size_t{8}}) {
        Drive d(showroom(k));
        VehicleController::wheel_steering = true;
        d.input.wheel = 1;
        hold_speed(d, 22, 12);
        const Vec3 v = d.car().get_component<Rigidbody>()->velocity;
        const float travel = std::atan2(v.x, v.z) * 180 / 3.14159265f;
        const float slip = std::remainder(heading_deg(d.car().transform()) - travel, 360.0f);
        const float yaw_rate = d.car().get_component<Rigidbody>()->angularVelocity.y * 180 / 3.14159265f;
        const std::string what = scenes::kCarSpecs[k].name;
        EXPECT_GT(d.vc().speed(), 18) << what;
        EXPECT_LT(std::fabs(slip), 3) << what;  // the car points where it goes
        EXPECT_GT(yaw_rate, 20) << what;        // and it does turn
    }
    VehicleController::wheel_steering = false;
}

}  // namespace
}  // namespace bl::test
