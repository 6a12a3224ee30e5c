#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace bl {

class Scene;
class SceneObject;

/// Position and rotation of a scene object, kept relative to its parent;
/// every accessor here speaks world coordinates unless it says local.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& gameObject() const { return *owner_; }

    Vec3 position() const;
    Quat rotation() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    void set_pose(Vec3 p, Quat q) {
        set_position(p);
        set_rotation(q);
    }
    /// Sets the world height only.
    void set_height(float y);

    Vec3 local_position() const { return local_pos_; }
    Quat local_rotation() const { return local_rot_; }
    void set_local_position(Vec3 p) { local_pos_ = p; }
    void set_local_rotation(Quat q) { local_rot_ = q.normalized(); }

    Vec3 right() const { return rotation().rotate(Vec3::right()); }
    Vec3 up() const { return rotation().rotate(Vec3::up()); }
    Vec3 forward() const { return rotation().rotate(Vec3::forward()); }

    /// Turns by `degrees` about the object's own axis `local_axis`.
    void rotate_local(Vec3 local_axis, float degrees);
    /// Turns by `degrees` about the world axis `axis` through `point`,
    /// moving the position and turning the orientation alike.
    void rotate_around(Vec3 point, Vec3 axis, float degrees);

private:
    SceneObject* owner_;
    Vec3 local_pos_;
    Quat local_rot_;
};

/// A scene object: name, tag, activation, hierarchy, transform, components.
class SceneObject {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    /// The object's own switch.
    bool active_self() const { return active_; }
    /// Active itself and every parent active.
    bool active_in_hierarchy() const;
    /// Asked for while a scene is being destroyed, it happens when that ends
    /// (and not at all to an object that went with it).
    void set_active(bool active);

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    /// Re-parents, keeping the world pose. Moved under an inactive parent an
    /// active object is disabled, and the reverse; asked for while the engine
    /// walks objects, it happens when the walk ends. Refused, with a line in
    /// the log, under one of its own children or a destroyed object.
    void set_parent(SceneObject* parent);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    template <class T> T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Adds a component of a registered class; its creation step runs at once
    /// if the object is active. Added to a destroyed object it is dead at once.
    template <class T> T& add_component();
    Component& add_component(const ClassInfo& cls);

    /// Keeps this (root) object alive across scene loads.
    void survive_loads();
    bool survives_loads() const { return survives_; }
    bool destroyed() const { return destroyed_; }

private:
    friend class Engine;
    friend class Transform;
    void attach(std::unique_ptr<Component> c, const ClassInfo& cls);

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool survives_ = false;
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
};

/// Activates or deactivates an object the scene may leave out (a panel, a
/// notice): nothing happens without one.
inline void show(SceneObject* o, bool on) {
    if (o) o->set_active(on);
}
/// The same for the object a component (a text, an image) sits on.
inline void show(const Component* c, bool on) {
    if (c) c->gameObject().set_active(on);
}

}  // namespace bl
