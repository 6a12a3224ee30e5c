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
    EXPECT_LT(std::fabs(swung), 10);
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

}  // namespace
}  // namespace bl::test
