#include "platform/vehicle/vehicle_controller.h"

namespace bl {

bool VehicleController::accelerometer_steering = false;
bool VehicleController::wheel_steering = false;

void VehicleController::describe(ClassBuilder<VehicleController>& c) {
    c.class_field("accelerometer_steering", &VehicleController::accelerometer_steering)
        .class_field("wheel_steering", &VehicleController::wheel_steering)
        .field("maxMotorTorque", &VehicleController::maxMotorTorque)
        .field("maxBrakeTorque", &VehicleController::maxBrakeTorque)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("topSpeed", &VehicleController::topSpeed)
        .field("grip", &VehicleController::grip)
        .field("throttle", &VehicleController::throttle)
        .field("steer", &VehicleController::steer)
        .field("handbrake", &VehicleController::handbrake)
        .on_reset([] {
            accelerometer_steering = false;
            wheel_steering = false;
        });
}

}  // namespace bl
