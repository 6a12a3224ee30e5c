// The follow camera on the platform's vehicle: it sits behind and above the car it follows.
#include <gtest/gtest.h>

#include "platform/camera/smooth_follow.h"
#include "tests/platform/vehicle/vehicle_fixture.h"

namespace bl::test {
namespace {

TEST(SmoothFollow, SettlesBehindAndAboveItsTargetLookingAtIt) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_car(b, "Car", {0, VehicleController::kRideHeight, 0}, {}, Quat::angle_axis(90, Vec3::up()));
    b.object("Camera").at({30, 10, 30}).add("SmoothFollow").set("target", ref("Car"));
    f.load(std::move(b));
    f.seconds(6);
    SceneObject& cam = f.obj("Camera");
    auto* follow = cam.get_component<SmoothFollow>();
    const Vec3 car = f.obj("Car").transform().position();
    const Vec3 at = cam.transform().position();
    // The car faces +x: the camera stands `distance` behind it, `height` above.
    EXPECT_NEAR(at.x, car.x - follow->distance, 0.05f);
    EXPECT_NEAR(at.z, car.z, 0.05f);
    EXPECT_NEAR(at.y, car.y + follow->height, 0.05f);
    Vec3 look = cam.transform().forward();
    Vec3 to_car = (car - at).normalized();
    EXPECT_GT(dot(look, to_car), 0.999f);
}

TEST(SmoothFollow, EasesAfterATurnAndStandsStillWithoutATarget) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_car(b, "Car", {0, VehicleController::kRideHeight, 0});
    b.object("Camera").at({0, 4.3f, -8}).add("SmoothFollow").set("target", ref("Car"));
    f.load(std::move(b));
    f.seconds(1);
    SceneObject& cam = f.obj("Camera");
    // The car turns round at once: the camera swings after it, not in one frame.
    f.obj("Car").transform().set_rotation(Quat::angle_axis(180, Vec3::up()));
    f.frames(1);
    float swung = SmoothFollow::heading_of(cam.transform().rotation());
    EXPECT_LT(std::fabs(swung), 15);
    f.seconds(4);
    EXPECT_NEAR(std::fabs(SmoothFollow::heading_of(cam.transform().rotation())), 180, 1);
    // Without a target it stays where it is.
    cam.get_component<SmoothFollow>()->target = nullptr;
    const Vec3 here = cam.transform().position();
    f.input.accelerate = true;
    f.seconds(2);
    EXPECT_EQ(cam.transform().position(), here);
}

TEST(SmoothFollow, LookRotationAndHeadingAgree) {
    struct Case {
        Vec3 from, to;
        float heading;
    } cases[] = {{{0, 0, 0}, {0, 0, 5}, 0},
                 {{0, 0, 0}, {5, 0, 0}, 90},
                 {{0, 3, 0}, {-5, 0, 0}, -90},
                 {{0, 10, 0}, {0, 0, -5}, 180}};
    for (const Case& c : cases) {
        Quat q = SmoothFollow::look_rotation(c.from, c.to);
        EXPECT_NEAR(std::fabs(std::remainder(SmoothFollow::heading_of(q) - c.heading, 360.0f)), 0, 0.01f);
        EXPECT_GT(dot(q.rotate(Vec3::forward()), (c.to - c.from).normalized()), 0.9999f);
        EXPECT_NEAR(q.rotate(Vec3::right()).y, 0, 1e-5f);  // upright: no roll
    }
}

TEST(SmoothFollow, StaysBehindTheCarInASteadyBend) {
    // The grippiest car at full lock, at a town pace and at road speed: it turns
    // 35 to 75 degrees a second.
    for (float speed : {12.0f, 20.0f}) {
        PhysicsFixture f;
        SceneBuilder b("T");
        add_ground(b, 4000);
        CarSetup s;
        s.grip = 1.3f;
        add_car(b, "Car", {0, VehicleController::kRideHeight, 0}, s);
        b.object("Camera").at({0, 4.3f, -8}).add("SmoothFollow").set("target", ref("Car"));
        f.load(std::move(b));
        VehicleController::wheel_steering = true;
        f.input.wheel = 1;
        SceneObject& car = f.obj("Car");
        auto* vc = car.get_component<VehicleController>();
        float worst = 0;
        for (int i = 0; i < 60 * 14; ++i) {
            f.input.accelerate = vc->speed() < speed;
            f.frames(1);
            if (i < 60 * 6) continue;  // settled into the bend
            float lag = std::remainder(heading_deg(car.transform()) -
                                           SmoothFollow::heading_of(f.obj("Camera").transform().rotation()),
                                       360.0f);
            worst = std::max(worst, std::fabs(lag));
        }
        VehicleController::wheel_steering = false;
        EXPECT_GT(std::fabs(car.get_component<Rigidbody>()->angularVelocity.y) * 57.3f, 30) << speed;
        EXPECT_LT(worst, 15) << speed;
    }
}

TEST(SmoothFollow, MeetsACarPutBackElsewhereUprightBehindIt) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b, 400);
    add_car(b, "Car", {0, VehicleController::kRideHeight, 0});
    b.object("Camera").at({0, 4.3f, -8}).add("SmoothFollow").set("target", ref("Car"));
    f.load(std::move(b));
    f.seconds(1);
    SceneObject& car = f.obj("Car");
    SceneObject& cam = f.obj("Camera");
    auto* follow = cam.get_component<SmoothFollow>();
    // The car falls from high up, the camera following: it keeps the car in a
    // sane view, never far above or below.
    car.transform().set_position({0, 150, 0});
    for (int i = 0; i < 60 * 4; ++i) {
        f.frames(1);
        const float over = cam.transform().position().y - f.world.render_pose(car).position.y;
        ASSERT_GT(over, follow->height - follow->maxHeightLag - 0.01f) << i;
        ASSERT_LT(over, follow->height + follow->maxHeightLag + 0.01f) << i;
        ASSERT_GT(cam.transform().rotation().rotate(Vec3::up()).y, 0.5f) << i;
    }
    // Put back somewhere else, facing elsewhere (its camera stood still meanwhile):
    // the first frame finds the camera behind it, level, looking at it.
    follow->target = nullptr;
    f.seconds(0.5);
    car.transform().set_pose({60, VehicleController::kRideHeight + 30, 80},
                             Quat::angle_axis(-90, Vec3::up()));
    car.get_component<Rigidbody>()->velocity = {};
    follow->target = &car.transform();
    f.frames(1);
    const Vec3 at = car.transform().position();
    const Vec3 eye = cam.transform().position();
    EXPECT_NEAR(eye.x, at.x + follow->distance, 0.3f);  // behind a car heading -x
    EXPECT_NEAR(eye.z, at.z, 0.3f);
    EXPECT_NEAR(eye.y, at.y + follow->height, 0.3f);
    EXPECT_GT(cam.transform().rotation().rotate(Vec3::up()).y, 0.9f);
}

}  // namespace
}  // namespace bl::test
