/*
 * Pairs component types with string names in the registry the caller passes in, keeping no state
 * of its own.
 */
#include "platform/platform_classes.h"

#include "platform/audio/audio_source.h"
#include "platform/camera/smooth_follow.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_shape.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "platform/vehicle/vehicle_controller.h"

namespace bl {

void register_platform_classes(Registry& r) {
    // The name is a literal apart from the C++ type, so renaming the class leaves it unchanged; a
    // new type needs its own line here.
    r.add<Text>("Text");
    r.add<Image>("Image");
    r.add<RawImage>("RawImage");
    r.add<Button>("Button");
    r.add<KeyShortcut>("KeyShortcut");
    r.add<AudioSource>("AudioSource");
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<VehicleController>("VehicleController");
    r.add<SmoothFollow>("SmoothFollow");
    r.add<MeshShape>("MeshShape");
    r.add<UiRect>("UiRect");
}

}  // namespace bl
