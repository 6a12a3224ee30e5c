// Queries of the level scene: the follow camera, the steering switches and
// the player car's engine torque; and `course FILE`, a course from a file
// for the next load of the level scene.
#include "app/sim/console.h"
#include "platform/camera/smooth_follow.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/course_file.h"

namespace sim {

void add_level_commands(Console& c) {
    c.add_command(
        "course",
        [](Console& con, const Console::Args& a) {
            if (a.size() != 1) Console::fail("course needs FILE");
            // A course that cannot be read comes back empty with the reason in r.error. The
            // dereference below relies on Console::fail not returning.
            scenes::CourseRead r = scenes::read_course_file(con.resolve_path(a[0].text));
            if (!r.course) Console::fail(r.error);
            con.app().play_course(std::move(*r.course));
        },
        true);
    c.add_query("camera", [](Console& con, const Console::Args& a) -> std::string {
        if (!a.empty()) Console::fail("camera takes no arguments");
        bl::SceneObject* cam = con.engine().find_any("Camera");
        if (!cam) Console::fail("no object named Camera");
        auto* follow = cam->get_component<bl::SmoothFollow>();
        if (!follow) Console::fail("@Camera has no SmoothFollow");
        // Having no target is a valid answer, while a missing camera or follow component fails the
        // line. The name below is quoted, so a target called none still differs from this bare
        // word.
        if (!follow->target) return "none";
        return quote(follow->target->gameObject().name());
    });
    c.add_query("vehicle", [](Console&, const Console::Args& a) -> std::string {
        if (!a.empty()) Console::fail("vehicle takes no arguments");
        auto b = [](bool v) { return v ? "true" : "false"; };
        // Both switches are static members of the controller, so this answers without looking up
        // the player car, for example accelerometer=false wheel=true.
        return std::string("accelerometer=") + b(bl::VehicleController::accelerometer_steering) +
               " wheel=" + b(bl::VehicleController::wheel_steering);
    });
    c.add_query("torque", [](Console& con, const Console::Args& a) -> std::string {
        if (!a.empty()) Console::fail("torque takes no arguments");
        bl::SceneObject& car = con.player();
        auto* vc = car.get_component<bl::VehicleController>();
        if (!vc) Console::fail("@" + car.name() + " has no VehicleController");
        // Given as the field stands, not rounded to two decimals as `speed` does.
        return format_float(vc->maxMotorTorque);
    });
}

}  // namespace sim
