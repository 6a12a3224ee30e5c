/*
 * Places scene objects in a hierarchy and keeps their components in step with it. Only local poses
 * are stored, so a world pose is worked out by climbing the parents on each read, and a world
 * write is converted back through the parent's current pose. Switching an object or re-parenting
 * it compares its effective activity before and after, and tells the engine only when that flips.
 * Both requests are handed to the engine to run later while it is in a walk they could disturb.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>

#include "platform/engine/assert.h"
#include "platform/engine/engine.h"

namespace bl {

// --- Transform -------------------------------------------------------------

Vec3 Transform::position() const {
    const SceneObject* p = owner_->parent();
    if (!p) return local_pos_;
    // Recurses to the root, so the cost grows with depth. The offset is turned by the parent's
    // rotation before the parent's position is added, because it is stored in the parent's axes.
    return p->transform().rotation().rotate(local_pos_) + p->transform().position();
}

Quat Transform::rotation() const {
    const SceneObject* p = owner_->parent();
    if (!p) return local_rot_;
    return (p->transform().rotation() * local_rot_).normalized();
}

void Transform::set_position(Vec3 pos) {
    const SceneObject* p = owner_->parent();
    if (!p) {
        local_pos_ = pos;
        return;
    }
    // Inverse of position(): for a unit quaternion the conjugate undoes the rotation. With an
    // unrotated parent at (10, 0, 0), a world position of (12, 0, 0) is stored as (2, 0, 0).
    local_pos_ = p->transform().rotation().conjugate().rotate(pos - p->transform().position());
}

void Transform::set_rotation(Quat q) {
    const SceneObject* p = owner_->parent();
    q = q.normalized();
    local_rot_ = p ? (p->transform().rotation().conjugate() * q).normalized() : q;
}

void Transform::set_height(float y) {
    Vec3 pos = position();
    pos.y = y;
    set_position(pos);
}

void Transform::rotate_local(Vec3 local_axis, float degrees) {
    // Turning by nothing leaves the rotation as it is, bit for bit: the
    // normalisation below would otherwise nudge it on a paused frame.
    if (degrees == 0) return;
    local_rot_ = (local_rot_ * Quat::angle_axis(degrees, local_axis)).normalized();
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::angle_axis(degrees, axis);
    set_position(point + q.rotate(position() - point));
    // Multiplying by q on the left turns about the world axis; rotate_local() multiplies on the
    // right to turn about the object's own.
    set_rotation(q * rotation());
}

// --- SceneObject -------------------------------------------------------------

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::active_in_hierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_ || o->destroyed_) return false;
    return true;
}

void SceneObject::set_active(bool active) {
    engine_->class_state_.own();
    if (engine_->teardown_walks_ > 0) {
        // While a scene is being destroyed its objects take no new steps;
        // an object that outlives the walk gets the change after it.
        engine_->defer([this, active] { set_active(active); });
        return;
    }
    if (active == active_ || destroyed_) return;
    // Under an inactive parent both was and now are false, so the switch is remembered but the
    // engine hears nothing.
    bool was = active_in_hierarchy();
    active_ = active;
    bool now = active_in_hierarchy();
    if (!was && now) engine_->on_activated(*this);
    if (was && !now) engine_->on_deactivated(*this);
}

void SceneObject::set_parent(SceneObject* parent) {
    engine_->class_state_.own();
    BL_ASSERT((!parent || &parent->engine() == engine_) && "set_parent() given a parent of another engine");
    if (engine_->object_walks_ > 0) {
        // The walk may be over the very list of children this changes.
        engine_->defer([this, parent] { set_parent(parent); });
        return;
    }
    if (parent == parent_ || destroyed_) return;
    // Starts at the new parent itself, so making an object its own parent is refused too. A null
    // parent skips the loop and detaches the object.
    for (const SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            engine_->log().write("Object '" + name_ + "' cannot become a child of '" + parent->name_ +
                                 "', which lies under it");
            return;
        }
    }
    if (parent && parent->destroyed_) {
        engine_->log().write("Object '" + name_ + "' cannot become a child of '" + parent->name_ +
                             "', which is destroyed");
        return;
    }
    const bool was = active_in_hierarchy();
    // The world pose must be read before the links change, since set_pose() below converts it
    // against the new parent.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_.set_pose(pos, rot);
    // Under an inactive parent the object stops, and under an active one it starts.
    const bool now = active_in_hierarchy();
    if (!was && now) engine_->on_activated(*this);
    if (was && !now) engine_->on_deactivated(*this);
}

Component& SceneObject::add_component(const ClassInfo& cls) {
    engine_->class_state_.own();
    BL_ASSERT(cls.create && "add_component() of a class that cannot be made (no default constructor)");
    auto c = cls.create();
    Component& ref = *c;
    attach(std::move(c), cls);
    if (destroyed_) {
        // Added to a destroyed object, it is born gone: no step of it runs.
        ref.life_.reset();
        return ref;
    }
    engine_->apply_overrides(ref);
    if (active_in_hierarchy()) {
        engine_->awake(ref);
        // The creation step may have ended the component or deactivated the object, so both are
        // checked again before enabling.
        if (ref.alive() && active_in_hierarchy()) engine_->enable(ref);
    }
    return ref;
}

void SceneObject::attach(std::unique_ptr<Component> c, const ClassInfo& cls) {
    c->object_ = this;
    c->class_ = &cls;
    components_.push_back(std::move(c));
}

void SceneObject::survive_loads() {
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root carries the flag; survives_loads() on a child does not reflect it.
    root->survives_ = true;
}

// --- Component -----------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

void Component::start_routine(Routine routine) {
    // Returning here destroys the routine's frame; as it starts suspended, none of its body has
    // run.
    if (!alive() || !object_->active_in_hierarchy()) return;
    engine().scheduler().start(*this, std::move(routine));
}

void Component::stop_routines() { engine().scheduler().stop(*this); }

void Component::invoke(std::string_view op, float seconds) { engine().invoke(*this, op, seconds); }

}  // namespace bl
