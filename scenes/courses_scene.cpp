/*
 * Builds one course as scene objects: the course is laid out, then a single walk over its items
 * makes one child of the level's root per item and gives it components by its role. Small helpers
 * add the drawn mesh, the collision box and the dead-zone marking, and the walk combines them. The
 * finish and the car placer share the display cars' names, which are therefore fixed before the
 * walk.
 */
#include "scenes/courses_scene.h"

#include "platform/render/mesh_shape.h"
#include "platform/vehicle/vehicle_tuning.h"

namespace scenes {

namespace {

void shape_only(bl::SceneBuilder::Obj& o, const CourseItem& it) {
    auto& shape = o.add("MeshShape")
                      .set("kind", it.shape)
                      .set("size", it.size)
                      .set("offset", it.center)
                      .set("color", it.color);
    // Written only when non-zero, as are the next two; otherwise the property stays unset on the
    // component.
    if (it.surface != 0) shape.set("surface", it.surface);
    if (it.mitre != 0) shape.set("mitre", it.mitre);
    if (it.along != 0) shape.set("along", it.along);
}

void shape_and_box(bl::SceneBuilder::Obj& o, const CourseItem& it, bool trigger) {
    shape_only(o, it);
    // A default `collider_size` means the box follows the drawn shape. Size and centre switch
    // together, so a `collider_center` without a size has no effect.
    const bool own = !(it.collider_size == bl::Vec3{});
    auto& box = o.add("BoxCollider")
                    .set("size", own ? it.collider_size : it.size)
                    .set("center", own ? it.collider_center : it.center)
                    .set("isTrigger", trigger);
    if (it.role == CourseItem::Role::Ground) {
        // Grass: leaving the road costs time.
        const bl::GroundSurface& g = bl::kVehicleTuning.grass;
        box.set("grip", g.grip).set("rolling", g.rolling).set("drag", g.drag);
    }
}

/// A dead zone says what ended the attempt.
void dead_zone(bl::SceneBuilder::Obj& o, const CourseItem& it) {
    o.tag("Dead");
    const bool water = it.shape == static_cast<int>(bl::MeshShape::Kind::Water);
    // With no cause and no water the tag stands alone. Water without a cause still gets the
    // component, with an empty cause.
    if (!it.cause.empty() || water) o.add("DeadZone").set("cause", it.cause).set("water", water);
}

}  // namespace

// `active` reaches the root alone; the display cars and the finish camera start inactive whatever
// its value.
std::string add_level_objects(bl::SceneBuilder& b, const std::string& level, const CourseData& course,
                              bool active, const std::vector<bl::Color>& car_colors) {
    auto root = b.object(level).active(active);
    CourseLayout layout = layout_course(course);

    std::vector<std::string> dummies;
    // Nine colours give `level` + "_Display_0" to "_Display_8".
    for (std::size_t k = 0; k < car_colors.size(); ++k)
        dummies.push_back(level + "_Display_" + std::to_string(k));
    const std::string finish_cam = level + "_FinishCam";

    for (const CourseItem& it : layout.items) {
        using R = CourseItem::Role;
        // "CarPlacer" has no level prefix, so several levels in one scene can each hold an object
        // of that name.
        std::string name = it.role == R::CarPlacer   ? "CarPlacer"  // found by name at the finish
                           : it.role == R::FinishCam ? finish_cam
                                                     : level + "_" + it.name;
        auto o = root.child(name);
        o.at(it.position).rot(it.rotation);
        // There is no default case: a role not listed here would yield a bare object with only its
        // position and rotation.
        switch (it.role) {
            case R::Road:
            case R::Ground:
            case R::Pillar:
            case R::Hedge: shape_and_box(o, it, false); break;
            case R::Scenery: shape_only(o, it); break;
            // Neither this role nor Edge gets a mesh or box; their extent goes to the world
            // component as numbers.
            case R::Void:
                dead_zone(o, it);
                o.add("WorldFloor").set("height", it.position.y);
                break;
            case R::Edge: {
                dead_zone(o, it);
                bl::Value::List line;
                line.reserve(it.edge_line.size());
                for (bl::Vec3 p : it.edge_line) line.emplace_back(p);
                o.add("WorldEdge").set("line", std::move(line)).set("reach", it.edge_reach);
                break;
            }
            case R::Checkpoint:
                o.tag("CheckPoint");
                shape_and_box(o, it, true);
                break;
            case R::Dead:
                dead_zone(o, it);
                shape_and_box(o, it, true);
                break;
            case R::Hurdle:
                o.tag("Hurdle");
                if (it.prop == "SawScript") {
                    // The blade spins a step per frame, whatever the frame's
                    // length; its box stands still, so that how often frames
                    // come never changes what the car meets.
                    o.add("BoxCollider").set("size", it.size).set("center", it.center);
                    auto blade = o.child(name + "_Blade");
                    blade.add("MeshShape")
                        .set("kind", it.shape)
                        .set("size", it.size)
                        .set("offset", it.center)
                        .set("color", it.color);
                    blade.add("SawScript");
                    // Leaves the whole switch, so a saw gets no Rigidbody and its `prop_speed` is
                    // not passed on.
                    break;
                }
                shape_and_box(o, it, false);
                if (!it.prop.empty()) {
                    // Moving props are pushed by their transform, not by physics.
                    o.add("Rigidbody").set("isKinematic", true).set("mass", 50.0f);
                    // `prop` is itself the component's type name. The tests below pick which
                    // property takes the speed: "RotatorY" with 90 sets `rotationVelocityY` to 90,
                    // and a name matching none gets no settings.
                    auto& prop = o.add(it.prop);
                    if (it.prop == "RotatorY") prop.set("rotationVelocityY", it.prop_speed);
                    if (it.prop == "RotatorZ") prop.set("rotationVelocityZ", it.prop_speed);
                    if (it.prop == "UpDown")
                        prop.set("minY", it.prop_min_y)
                            .set("maxY", it.prop_max_y)
                            .set("velocity", it.prop_speed);
                }
                break;
            case R::Finish:
                o.tag("Finish");
                shape_and_box(o, it, true);
                o.add("Finisherscript").set("cam", bl::ref(finish_cam)).set("DummyCars", bl::names(dummies));
                break;
            case R::CarPlacer:
                for (std::size_t k = 0; k < dummies.size(); ++k) {
                    // The cars hang from the level's root, not from the placer, and share one
                    // spot, so each starts hidden. Index k picks both paint and variant, so
                    // `car_colors` must keep the order of the cars.
                    auto d = root.child(dummies[k]).active(false);
                    d.at(it.position).rot(it.rotation);
                    d.add("MeshShape")
                        .set("kind", static_cast<int>(bl::MeshShape::Kind::Car))
                        .set("size", bl::Vec3{1.9f, 1.3f, 4.3f})
                        .set("offset", bl::Vec3{0, -0.1f, 0})
                        .set("color", car_colors[k])
                        .set("variant", static_cast<int>(k));
                }
                break;
            case R::FinishCam: o.active(false); break;
        }
    }
    // Taken from the layout alone: `active` and the car colours do not change it.
    return layout_hash(layout);
}

}  // namespace scenes
