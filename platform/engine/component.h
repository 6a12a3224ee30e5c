#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/routine.h"

namespace bl {

class Engine;
class SceneObject;
class Transform;
struct ClassInfo;

/// Base of every component. The engine calls the steps below; a class that
/// does not override `Update` is never visited per frame.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// Creation step: when the object is first active (at once for objects
    /// active when their scene loads, before any scene-start step).
    virtual void Awake() {}
    /// Scene-start step: after every component of the scene has been created;
    /// for a component created later, before its first frame step.
    virtual void Start() {}
    /// Frame step.
    virtual void Update() {}
    /// The object's trigger volume was entered by `other`, or entered `other`'s.
    virtual void OnTriggerEnter(SceneObject& other) { (void)other; }
    /// The object collided with `other`.
    virtual void OnCollisionEnter(SceneObject& other) { (void)other; }
    /// The object became active in the hierarchy (also right after Awake).
    virtual void OnEnable() {}
    /// The object stopped being active in the hierarchy, or is being destroyed.
    virtual void OnDisable() {}

    SceneObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const ClassInfo& class_info() const { return *class_; }

    /// Starts a timed sequence on this component; it runs at once up to its first wait.
    /// A sequence cannot start while the object is inactive (it is dropped).
    void start_routine(Routine routine);
    /// Ends every timed sequence of this component.
    void stop_routines();
    /// Calls this component's own operation `op` (a registered operation without
    /// arguments) after `seconds` of game time. The call dies with the component.
    void invoke(std::string_view op, float seconds);

    /// False once the component has been destroyed (its memory may linger
    /// until the end of the frame).
    bool alive() const { return static_cast<bool>(life_); }
    std::weak_ptr<const void> life_token() const { return life_; }
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    const ClassInfo* class_ = nullptr;
    std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
    bool awoken_ = false;
    bool started_ = false;
    bool enabled_ = false;  // OnEnable delivered and not yet OnDisable
    bool updates_ = false;  // in the engine's frame-step list
};

/// A class-wide slot (`Instance`): names a live component or nothing. A slot
/// that names a destroyed component reads as empty.
template <class T> class Slot {
public:
    T* get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    void set(T* c) {
        ptr_ = c;
        life_ = c ? c->life_token() : std::weak_ptr<const void>{};
    }
    void clear() { set(nullptr); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace bl
