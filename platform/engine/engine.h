#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene_data.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/scheduler.h"
#include "platform/input/keyboard.h"

namespace bl {

class PrefStore;

/// Progress of a scene loading in the background.
struct AsyncLoad {
    std::string scene;
    float progress = 0;  ///< 0..0.9 while loading; 1 once switched
    bool done = false;   ///< the new scene has taken over
};

/// Audio state that is not a component: the global listener volume and the
/// sounds started (for the console and the mixer).
struct AudioState {
    float listener_volume = 1;
    struct Started {
        std::string source;
        std::string clip;
    };
    std::vector<Started> started;  ///< since the last drain
};

/// Hooks a platform piece (physics, ad network, downloads) runs every frame.
struct FrameHooks {
    /// Runs at the start of every frame, also while the game is suspended.
    std::function<void()> service;
    /// The physics step of the frame, given the frame's duration in game time.
    std::function<void(float)> physics;
};

/// The engine: scenes, objects, components, the frame loop and the clock.
/// Everything runs on the thread that calls `run_frame`.
///
/// Class-wide state (the `Instance` slots, class fields and the rest a class
/// declares) belongs to the engine that runs: an engine made while another
/// lives starts from the start values, and the other finds its own again when
/// it next runs (a frame, a handler, a load, a change to its objects) or when
/// the newer one goes.
class Engine {
public:
    Engine(const Registry& registry, PrefStore& prefs, std::uint32_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const Registry& registry() const { return registry_; }
    PrefStore& prefs() { return prefs_; }
    Log& log() { return log_; }
    Keyboard& keyboard() { return keyboard_; }
    AudioState& audio() { return audio_; }
    Scheduler& scheduler() { return scheduler_; }
    std::mt19937& random() { return random_; }
    void seed(std::uint32_t s) { random_.seed(s); }
    /// A uniformly random integer in [low, high); low when the range is empty.
    int random_range(int low, int high);

    // --- Platform services ------------------------------------------------
    /// Hands a platform service (downloads, the advertising SDK, the Java
    /// bridge, physics) to the engine, which owns it until it ends.
    template <class T> T& provide(std::shared_ptr<T> service) {
        T& ref = *service;
        services_[std::type_index(typeid(T))] = std::move(service);
        return ref;
    }
    /// The service of that type, or null when the app runs without it.
    template <class T> T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // --- Scenes -----------------------------------------------------------
    using SceneFactory = std::function<SceneData()>;
    void register_scene(std::string name, SceneFactory build);
    bool has_scene(std::string_view name) const;
    /// Drops the data built for a scene, so that its next load builds it anew
    /// from its factory (what the factory reads has changed).
    void forget_scene_data(std::string_view name);
    /// Replaces the current scene (survivors stay). Called during a frame or a
    /// handler run by `handle`, the switch happens when that ends (the end of
    /// the frame, the return of the handler); called while a switch builds its
    /// scene, at the next scene-load point of a frame; otherwise at once.
    void load_scene(std::string_view name);
    /// Loads in the background: progress climbs to 0.9 over a few frames, then
    /// the scene switches at the start of a frame and `done` is set.
    std::shared_ptr<const AsyncLoad> load_scene_async(std::string_view name);
    const std::string& scene_name() const { return scene_name_; }

    // --- Objects ----------------------------------------------------------
    /// A new active root object in the current scene.
    SceneObject& create_object(std::string name);
    /// Destroys: at once the object and its components stop counting as alive
    /// (slots read empty, sequences and delayed calls end); the memory is freed
    /// at the end of the frame, or when the scene is replaced.
    void destroy(SceneObject& object);
    /// The first active object of that name, in scene order.
    SceneObject* find(std::string_view name) const;
    /// The first active object with that tag, in scene order.
    SceneObject* find_with_tag(std::string_view tag) const;
    /// Every active object with that tag, in scene order.
    std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
    /// The first object of that name, active or not (the console's @NAME).
    SceneObject* find_any(std::string_view name) const;
    /// Every live object, in scene order.
    std::vector<SceneObject*> objects() const;
    /// Every live component of a class, in creation order.
    std::vector<Component*> components_of(const ClassInfo& cls) const;
    /// Scene-editor value of `field` for every component of `cls` created from now on.
    void set_override(std::string cls, std::string field, Value v);

    // --- Frame and time ---------------------------------------------------
    /// Runs one frame of `real_dt` seconds of real time (see docs/frame-order.md).
    void run_frame(double real_dt);
    const Clock& clock() const { return clock_; }
    /// Seconds of game time since the app started.
    float time() const { return static_cast<float>(clock_.game_time); }
    /// This frame's duration in seconds of game time (0 while the time scale is 0).
    float delta_time() const { return clock_.delta_time; }
    float time_scale() const { return clock_.time_scale; }
    void set_time_scale(float s) { clock_.time_scale = s < 0 ? 0 : s; }
    /// Seconds of real time since the app started.
    double real_time() const { return clock_.real_time; }
    /// While suspended (a full-screen advertisement), frames pass real time
    /// only: no component step, sequence or delayed call runs.
    void set_suspended(bool s) { suspended_ = s; }
    bool suspended() const { return suspended_; }
    bool in_frame() const { return in_frame_; }
    /// Runs a handler that the outside calls between frames (a click on the
    /// screen, a console line), so that a scene switch it asks for waits until
    /// it has returned instead of freeing it under its own feet. A handler
    /// that throws leaves the engine as it found it; a load it asked for
    /// happens at the next scene-load point.
    void handle(const std::function<void()>& handler);
    /// Adds a hook; returns an id for remove_hooks. Added while the hooks run,
    /// it first runs in the next pass over them.
    int add_hooks(FrameHooks hooks);
    /// Removes a hook. Removed while the hooks run (from inside a hook, its
    /// own included), it runs no more and is freed when that pass ends.
    void remove_hooks(int id);
    /// Adds a call made when a scene switch begins, given the new scene's
    /// name, after the old scene is gone and before the new one is built.
    void on_scene_switch(std::function<void(const std::string&)> hook);
    /// Whether the engine is walking its objects (replacing a scene, going
    /// away), an object's components and children (activating, deactivating
    /// or destroying it) or its hooks. Structural changes asked for then wait
    /// until the walk ends (docs/engine.md).
    bool walking() const { return object_walks_ > 0 || hook_walks_ > 0; }

    // --- Requests to the outside -----------------------------------------
    /// Records a request to open `url`; the front end decides what opens.
    void open_url(std::string url) { opened_.push_back(std::move(url)); }
    std::vector<std::string> drain_opened() { return std::exchange(opened_, {}); }
    /// URLs asked to open since the last drain.
    const std::vector<std::string>& opened() const { return opened_; }
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // --- Used by components and objects ------------------------------------
    void invoke(Component& c, std::string_view op, float seconds);
    /// Contacts: delivered to the components of both objects.
    void trigger_contact(SceneObject& a, SceneObject& b);
    void collision_contact(SceneObject& a, SceneObject& b);
    /// Runs the scene-start steps of components created since the last frame
    /// (the console's `spawn` starts its component at once).
    void run_start_steps() { start_pass(); }
    /// Problems met while building scenes (unknown classes, fields, names).
    const std::vector<std::string>& scene_errors() const { return scene_errors_; }

private:
    friend class SceneObject;
    class Walk;
    /// This engine's share of the class-wide state: made before the services
    /// and objects and gone after them, so that every step they run sees it.
    class ClassState {
    public:
        explicit ClassState(Engine& engine);
        ~ClassState();
        ClassState(const ClassState&) = delete;
        ClassState& operator=(const ClassState&) = delete;
        /// Puts this engine's class-wide state in place, keeping the other's aside.
        void own();

    private:
        Engine& engine_;
        std::vector<std::function<void()>> held_;  // puts back this engine's values, while another's are live
    };
    struct Hook {
        int id = 0;
        FrameHooks hooks;
        bool removed = false;
    };

    void defer(std::function<void()> change);
    void settle();
    void settle_hooks();
    void tear_down(bool everything);
    void on_activated(SceneObject& o);
    void on_deactivated(SceneObject& o);
    void awake(Component& c);
    void enable(Component& c);
    void disable(Component& c);
    void start_pass();
    void update_pass();
    void delayed_pass();
    void switch_scene(const std::string& name);
    void instantiate(const SceneData& data);
    void apply_overrides(Component& c);
    void mark_destroyed(SceneObject& o, bool notify = true);
    void collect_destroyed();

    const Registry& registry_;
    PrefStore& prefs_;
    std::thread::id thread_ = std::this_thread::get_id();
    ClassState class_state_{*this};
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;  // outlive every object
    Log log_;
    Keyboard keyboard_;
    AudioState audio_;
    Clock clock_;
    Scheduler scheduler_{clock_};
    std::mt19937 random_;

    std::map<std::string, SceneFactory, std::less<>> factories_;
    std::vector<std::function<void(const std::string&)>> switch_hooks_;
    std::map<std::string, SceneData, std::less<>> built_;  // scene data is built once
    std::string scene_name_;
    std::string pending_load_;
    std::vector<std::shared_ptr<AsyncLoad>> async_loads_;

    std::vector<std::unique_ptr<SceneObject>> objects_;  // scene order
    std::vector<Component*> pending_start_;
    std::vector<Component*> updaters_;
    bool updaters_dirty_ = false;
    bool any_destroyed_ = false;

    struct Delayed {
        Component* target;
        std::weak_ptr<const void> life;
        const OpInfo* op;
        std::int64_t frame;
    };
    std::multimap<std::pair<double, std::uint64_t>, Delayed> delayed_;
    std::uint64_t delayed_seq_ = 0;

    std::map<std::string, std::vector<std::pair<std::string, Value>>, std::less<>> overrides_;
    std::vector<Hook> hooks_;
    int next_hook_ = 1;

    // Walks under way, and the changes that wait for them (docs/engine.md).
    int object_walks_ = 0;    // over objects, or an object's components and children
    int teardown_walks_ = 0;  // of them, over the objects of a scene being replaced (or of the engine)
    int hook_walks_ = 0;
    bool settling_ = false;
    bool hooks_removed_ = false;
    std::vector<std::function<void()>> deferred_;         // in the order asked for
    std::vector<std::unique_ptr<SceneObject>> arrivals_;  // made during a teardown, not yet in objects_
    std::vector<Hook> hook_arrivals_;                     // added while the hooks ran
    std::vector<std::function<void(const std::string&)>> switch_arrivals_;
    std::vector<std::string> opened_;
    std::vector<std::string> scene_errors_;
    bool suspended_ = false;
    bool in_frame_ = false;
    bool switching_ = false;  // a scene is being replaced
    int handling_ = 0;
    bool quit_requested_ = false;
};

template <class T> T& SceneObject::add_component() {
    return static_cast<T&>(add_component(engine().registry().template of<T>()));
}

}  // namespace bl
