#include "platform/engine/engine.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/assert.h"
#include "platform/prefs/pref_store.h"

namespace bl {

namespace {
// Background loads take a few frames to reach the point where they wait to switch.
constexpr float kLoadStep = 0.3f;
constexpr float kLoadReady = 0.9f;

// Runaway guards: a bug that keeps asking for more shows as a message.
constexpr int kMaxTeardownRounds = 8;        // objects made by objects being destroyed, and so on
constexpr std::size_t kMaxSettled = 100000;  // queued changes applied at the end of one walk

struct NoNames final : Resolver {
    SceneObject* object(std::string_view) const override { return nullptr; }
};

// The engines alive, oldest first, and the one whose class-wide state the
// classes hold now. The class-wide state is the classes' own (their slots and
// fields), so which engine holds it is kept beside it, once.
struct ClassStateHolders {
    std::vector<Engine*> live;
    Engine* current = nullptr;
};
ClassStateHolders& holders() {
    static ClassStateHolders h;
    return h;
}
}  // namespace

/// One walk over objects, components, children or hooks. The changes asked
/// for during it wait (see `defer`) and are applied when the outermost walk
/// ends; a walk left by an exception leaves them for the next one to end.
class Engine::Walk {
public:
    Walk(Engine& engine, int& depth, int* teardown = nullptr)
        : engine_(engine), depth_(depth), teardown_(teardown), unwinding_(std::uncaught_exceptions()) {
        ++depth_;
        if (teardown_) ++*teardown_;
    }
    ~Walk() {
        if (teardown_) --*teardown_;
        if (--depth_ > 0) return;
        if (&depth_ == &engine_.hook_walks_) {
            engine_.settle_hooks();  // list bookkeeping only: safe while unwinding
        } else if (std::uncaught_exceptions() <= unwinding_) {
            engine_.settle();
        }
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    Engine& engine_;
    int& depth_;
    int* teardown_;
    int unwinding_;
};

// --- Registry (kept here: the engine is its only builder of components) -----

const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const FieldInfo* ClassInfo::class_field(std::string_view n) const {
    for (auto& f : class_fields)
        if (f.name == n) return &f;
    return nullptr;
}
std::vector<const OpInfo*> ClassInfo::find_ops(std::string_view n) const {
    std::vector<const OpInfo*> out;
    for (auto& o : ops)
        if (o.name == n) out.push_back(&o);
    return out;
}
const ClassInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}
const ClassInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}
void Registry::reset_class_state() const {
    for (auto& c : classes_)
        if (c->reset_class_state) c->reset_class_state();
}
std::vector<std::function<void()>> Registry::save_class_state() const {
    std::vector<std::function<void()>> out;
    for (auto& c : classes_)
        for (auto& save : c->save_class_state) out.push_back(save());
    return out;
}
void Registry::missing(const char* type) {
    std::fprintf(stderr, "brisklane: component type %s is not registered\n", type);
    std::abort();
}

// --- Class-wide state ------------------------------------------------------------

Engine::ClassState::ClassState(Engine& engine) : engine_(engine) {
    ClassStateHolders& h = holders();
    if (h.current) h.current->class_state_.held_ = h.current->registry_.save_class_state();
    h.live.push_back(&engine_);
    h.current = &engine_;
    engine_.registry_.reset_class_state();
}

Engine::ClassState::~ClassState() {
    ClassStateHolders& h = holders();
    std::erase(h.live, &engine_);
    if (h.current != &engine_) return;
    // The newest engine left takes its own back (the app a check was made in).
    h.current = nullptr;
    if (!h.live.empty()) h.live.back()->class_state_.own();
}

void Engine::ClassState::own() {
    ClassStateHolders& h = holders();
    if (h.current == &engine_) return;
    if (h.current) h.current->class_state_.held_ = h.current->registry_.save_class_state();
    for (auto& put_back : held_) put_back();
    held_.clear();
    h.current = &engine_;
}

// --- Engine -------------------------------------------------------------------

Engine::Engine(const Registry& registry, PrefStore& prefs, std::uint32_t seed)
    : registry_(registry), prefs_(prefs), random_(seed) {}

Engine::~Engine() {
    class_state_.own();
    // Components go first, in one sweep, so that none sees a half-destroyed scene.
    tear_down(true);
    delayed_.clear();
    objects_.clear();
}

int Engine::random_range(int low, int high) {
    if (high <= low) return low;
    std::uniform_int_distribution<int> d(low, high - 1);
    return d(random_);
}

void Engine::register_scene(std::string name, SceneFactory build) {
    factories_[std::move(name)] = std::move(build);
}

bool Engine::has_scene(std::string_view name) const { return factories_.find(name) != factories_.end(); }

void Engine::forget_scene_data(std::string_view name) {
    if (auto it = built_.find(name); it != built_.end()) built_.erase(it);
}

void Engine::load_scene(std::string_view name) {
    class_state_.own();
    // A load asked for while a switch builds its scene (a creation or
    // scene-start step) waits for that switch, and one asked for during a
    // walk waits for the walk: switching at once would free the objects
    // being walked.
    if (in_frame_ || handling_ > 0 || switching_ || walking()) {
        pending_load_ = std::string(name);
        return;
    }
    pending_load_.clear();  // overtaken (one a throwing handler left)
    switch_scene(std::string(name));
}

void Engine::handle(const std::function<void()>& handler) {
    BL_ASSERT(std::this_thread::get_id() == thread_ && "handle() called off the thread that made the engine");
    BL_ASSERT(!in_frame_ && "handle() called during a frame: it is for what the outside does between frames");
    class_state_.own();
    {
        struct Depth {
            int& n;
            explicit Depth(int& d) : n(++d) {}
            ~Depth() { --n; }
            Depth(const Depth&) = delete;
            Depth& operator=(const Depth&) = delete;
        } depth(handling_);
        handler();
    }
    if (handling_ == 0 && !in_frame_ && !switching_ && !walking() && !pending_load_.empty())
        switch_scene(std::exchange(pending_load_, {}));
}

std::shared_ptr<const AsyncLoad> Engine::load_scene_async(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene = std::string(name);
    async_loads_.push_back(op);
    return op;
}

void Engine::switch_scene(const std::string& name) {
    auto f = factories_.find(name);
    if (f == factories_.end()) {
        log_.write("Scene '" + name + "' couldn't be loaded: it is not registered");
        return;
    }
    // Requests made from here on wait in pending_load_ for the next scene-load
    // point of a frame, so a scene that asks for itself reloads once a frame.
    switching_ = true;
    tear_down(false);
    collect_destroyed();
    {
        Walk walk(*this, hook_walks_);
        // NOLINTNEXTLINE(modernize-loop-convert): hooks added meanwhile wait in switch_arrivals_.
        for (std::size_t i = 0; i < switch_hooks_.size(); ++i) switch_hooks_[i](name);
    }
    auto it = built_.find(name);
    if (it == built_.end()) it = built_.emplace(name, f->second()).first;
    scene_name_ = name;
    instantiate(it->second);
    switching_ = false;
}

void Engine::tear_down(bool everything) {
    // Objects made while the walk runs (in an OnDisable) join when it ends;
    // they were made in the scene that is going, and go with it unless they
    // survive loads. Each round takes those of the round before.
    std::size_t from = 0;
    for (int round = 0;; ++round) {
        const std::size_t to = objects_.size();
        {
            Walk walk(*this, object_walks_, &teardown_walks_);
            for (std::size_t i = from; i < to; ++i) {
                SceneObject& o = *objects_[i];
                const SceneObject* root = &o;
                while (root->parent()) root = root->parent();
                if (!everything && root->survives_loads()) continue;
                if (round > 0 && !o.destroyed_)
                    log_.write("Object '" + o.name_ +
                               "' was made while its scene was being destroyed; it goes with that scene "
                               "(make it in Start, or make it survive loads)");
                mark_destroyed(o, round <= kMaxTeardownRounds);
            }
        }
        if (objects_.size() == to) return;
        if (round == kMaxTeardownRounds)
            log_.write("Objects being destroyed keep making objects: possible infinite loop");
        from = to;
    }
}

void Engine::instantiate(const SceneData& data) {
    const std::size_t first = objects_.size();
    const std::size_t known_errors = scene_errors_.size();
    std::vector<SceneObject*> made;
    made.reserve(data.objects.size());
    // Objects first, all inactive-as-data-says, so references can resolve.
    for (auto& od : data.objects) {
        auto obj = std::make_unique<SceneObject>(*this, od.name);
        obj->tag_ = od.tag;
        obj->active_ = od.active;
        if (od.parent >= 0 && static_cast<std::size_t>(od.parent) < made.size()) {
            obj->parent_ = made[static_cast<std::size_t>(od.parent)];
            obj->parent_->children_.push_back(obj.get());
        }
        obj->transform_.set_local_position(od.position);
        obj->transform_.set_local_rotation(od.rotation);
        made.push_back(obj.get());
        objects_.push_back(std::move(obj));
    }
    struct SceneResolver final : Resolver {
        const std::vector<SceneObject*>& objs;
        const Engine& engine;
        SceneResolver(const std::vector<SceneObject*>& o, const Engine& e) : objs(o), engine(e) {}
        SceneObject* object(std::string_view n) const override {
            for (auto* o : objs)
                if (o->name() == n) return o;
            return engine.find_any(n);  // survivors of earlier scenes
        }
    } resolver(made, *this);
    for (std::size_t i = 0; i < data.objects.size(); ++i) {
        for (auto& cd : data.objects[i].components) {
            const ClassInfo* cls = registry_.find(cd.cls);
            if (!cls || !cls->create) {
                scene_errors_.push_back(data.name + ": unknown component class " + cd.cls);
                continue;
            }
            auto c = cls->create();
            Component& ref = *c;
            made[i]->attach(std::move(c), *cls);
            for (auto& [fname, value] : cd.fields) {
                const FieldInfo* fi = cls->field(fname);
                if (!fi || !fi->set) {
                    scene_errors_.push_back(data.name + ": " + cd.cls + " has no field " + fname);
                } else if (!fi->set(&ref, value, resolver)) {
                    scene_errors_.push_back(data.name + ": " + data.objects[i].name + "." + cd.cls + "." +
                                            fname + ": value does not fit");
                }
            }
            apply_overrides(ref);
        }
    }
    for (std::size_t i = known_errors; i < scene_errors_.size(); ++i)
        std::fprintf(stderr, "brisklane: scene data: %s\n", scene_errors_[i].c_str());
    // Creation steps of every active object, in scene order; then scene-start steps.
    for (std::size_t i = first; i < objects_.size(); ++i) {
        SceneObject& o = *objects_[i];
        if (o.destroyed_ || !o.active_in_hierarchy()) continue;
        for (std::size_t k = 0; k < o.components_.size() && !o.destroyed_; ++k) {
            Component& c = *o.components_[k];
            if (c.awoken_) continue;
            awake(c);
            if (c.alive() && o.active_in_hierarchy()) enable(c);
        }
    }
    start_pass();
}

void Engine::apply_overrides(Component& c) {
    auto it = overrides_.find(c.class_info().name);
    if (it == overrides_.end()) return;
    struct R final : Resolver {
        const Engine& e;
        explicit R(const Engine& en) : e(en) {}
        SceneObject* object(std::string_view n) const override { return e.find_any(n); }
    } r(*this);
    for (auto& [fname, v] : it->second)
        if (auto* fi = c.class_info().field(fname); fi && fi->set) fi->set(&c, v, r);
}

void Engine::set_override(std::string cls, std::string field, Value v) {
    overrides_[std::move(cls)].emplace_back(std::move(field), std::move(v));
}

SceneObject& Engine::create_object(std::string name) {
    class_state_.own();
    auto made = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *made;
    if (teardown_walks_ > 0) {
        // Usable at once; it joins the scene's objects when the walk ends.
        arrivals_.push_back(std::move(made));
        defer([this, &ref] {
            auto it = std::find_if(arrivals_.begin(), arrivals_.end(),
                                   [&](const auto& p) { return p.get() == &ref; });
            objects_.push_back(std::move(*it));
            arrivals_.erase(it);
        });
        return ref;
    }
    objects_.push_back(std::move(made));
    return ref;
}

void Engine::destroy(SceneObject& object) {
    class_state_.own();
    BL_ASSERT(&object.engine() == this && "destroy() given an object of another engine");
    // Never freed here: the caller may be a step of that very object, or a
    // scene being built around it. It stops counting as alive now and is freed
    // at the end of the frame (or when the scene is replaced).
    mark_destroyed(object);
}

void Engine::mark_destroyed(SceneObject& o, bool notify) {
    if (o.destroyed_) return;
    Walk walk(*this, object_walks_);
    bool was_active = o.active_in_hierarchy();
    // Index loops: an OnDisable may add a component or a child as it runs.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t k = 0; k < o.children_.size(); ++k) mark_destroyed(*o.children_[k], notify);
    o.destroyed_ = true;
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t k = 0; k < o.components_.size(); ++k) {
        Component& c = *o.components_[k];
        if (notify && was_active && c.enabled_) disable(c);
        c.enabled_ = false;
        scheduler_.stop(c);
        c.life_.reset();
    }
    any_destroyed_ = true;
    updaters_dirty_ = true;
}

void Engine::defer(std::function<void()> change) { deferred_.push_back(std::move(change)); }

void Engine::settle_hooks() {
    if (hooks_removed_) {
        hooks_removed_ = false;
        std::erase_if(hooks_, [](const Hook& h) { return h.removed; });
    }
    for (Hook& h : hook_arrivals_) hooks_.push_back(std::move(h));
    hook_arrivals_.clear();
    for (auto& h : switch_arrivals_) switch_hooks_.push_back(std::move(h));
    switch_arrivals_.clear();
}

void Engine::settle() {
    if (object_walks_ > 0 || settling_ || deferred_.empty()) return;
    // A change applied here may start a walk that queues more: those come
    // after the rest of this batch, in the order they were asked for.
    settling_ = true;
    std::size_t applied = 0;
    while (!deferred_.empty()) {
        auto batch = std::exchange(deferred_, {});
        for (auto& change : batch) change();
        applied += batch.size();
        if (applied > kMaxSettled) {
            log_.write("Changes made during walks keep asking for more: possible infinite loop; " +
                       std::to_string(deferred_.size()) + " dropped");
            deferred_.clear();
        }
    }
    settling_ = false;
    // A load asked for during the walk, outside frames and handlers, runs now.
    if (!in_frame_ && handling_ == 0 && !switching_ && !walking() && !pending_load_.empty())
        switch_scene(std::exchange(pending_load_, {}));
}

void Engine::collect_destroyed() {
    if (!any_destroyed_) return;
    BL_ASSERT(!walking() && deferred_.empty() && "objects freed while a walk or its changes are under way");
    any_destroyed_ = false;
    std::erase_if(updaters_, [](Component* c) { return !c->alive(); });
    std::erase_if(pending_start_, [](Component* c) { return !c->alive(); });
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->second.life.expired()) it = delayed_.erase(it);
        else ++it;
    }
    // Unlink from surviving parents, then free.
    for (auto& o : objects_) {
        if (!o->destroyed_) std::erase_if(o->children_, [](SceneObject* c) { return c->destroyed_; });
    }
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed_; });
}

SceneObject* Engine::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name_ == name && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

SceneObject* Engine::find_with_tag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->tag_ == tag && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->tag_ == tag && o->active_in_hierarchy()) out.push_back(o.get());
    return out;
}

SceneObject* Engine::find_any(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name_ == name && !o->destroyed_) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::objects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_) out.push_back(o.get());
    return out;
}

std::vector<Component*> Engine::components_of(const ClassInfo& cls) const {
    // Creation order is approximated by scene order, then order on the object.
    std::vector<Component*> out;
    for (auto& o : objects_) {
        if (o->destroyed_) continue;
        for (auto& c : o->components_)
            if (&c->class_info() == &cls && c->alive() && c->awoken_) out.push_back(c.get());
    }
    return out;
}

// --- Activation ---------------------------------------------------------------

void Engine::awake(Component& c) {
    if (c.awoken_) return;
    c.awoken_ = true;
    c.Awake();
}

void Engine::enable(Component& c) {
    if (c.enabled_ || !c.alive()) return;
    c.enabled_ = true;
    if (!c.started_) pending_start_.push_back(&c);
    if (c.class_info().has_update) {
        if (!c.updates_) {
            c.updates_ = true;
            updaters_.push_back(&c);
        }
    }
    c.OnEnable();
}

void Engine::disable(Component& c) {
    if (!c.enabled_) return;
    c.enabled_ = false;
    if (c.updates_) updaters_dirty_ = true;
    scheduler_.stop(c);
    c.OnDisable();
}

void Engine::on_activated(SceneObject& o) {
    if (!o.active_ || o.destroyed_) return;
    Walk walk(*this, object_walks_);
    for (std::size_t k = 0; k < o.components_.size(); ++k) {
        Component& c = *o.components_[k];
        awake(c);
        if (!o.active_in_hierarchy()) return;  // a creation step turned it off or destroyed it
        enable(c);
    }
    // NOLINTNEXTLINE(modernize-loop-convert): a creation step may add children as it runs.
    for (std::size_t k = 0; k < o.children_.size(); ++k) {
        if (!o.active_in_hierarchy()) return;
        on_activated(*o.children_[k]);
    }
}

void Engine::on_deactivated(SceneObject& o) {
    Walk walk(*this, object_walks_);
    // Index loops that stop when the object is back on: an OnDisable may add
    // components, or turn the object on again (which enabled everything).
    for (std::size_t k = 0; k < o.components_.size(); ++k) {
        if (o.active_in_hierarchy()) return;
        disable(*o.components_[k]);
    }
    for (std::size_t k = 0; k < o.children_.size(); ++k) {
        if (o.active_in_hierarchy()) return;
        if (o.children_[k]->active_) on_deactivated(*o.children_[k]);
    }
}

// --- Frame ----------------------------------------------------------------------

int Engine::add_hooks(FrameHooks hooks) {
    // Added to the list being walked, it would move the hook that is running.
    (hook_walks_ > 0 ? hook_arrivals_ : hooks_).push_back(Hook{next_hook_, std::move(hooks)});
    return next_hook_++;
}

void Engine::on_scene_switch(std::function<void(const std::string&)> hook) {
    (hook_walks_ > 0 ? switch_arrivals_ : switch_hooks_).push_back(std::move(hook));
}

void Engine::remove_hooks(int id) {
    std::erase_if(hook_arrivals_, [id](const Hook& h) { return h.id == id; });
    if (hook_walks_ == 0) {
        std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
        return;
    }
    // The hook may be the one running: it stays in memory until the walk ends.
    for (Hook& h : hooks_) {
        if (h.id != id) continue;
        h.removed = true;
        hooks_removed_ = true;
    }
}

void Engine::invoke(Component& c, std::string_view op, float seconds) {
    const OpInfo* found = nullptr;
    for (auto* o : c.class_info().find_ops(op))
        if (o->arity == 0 && !o->is_static) found = o;
    if (!found) {
        log_.write("Trying to Invoke method: " + c.class_info().name + "." + std::string(op) +
                   " couldn't be called.");
        return;
    }
    delayed_.emplace(std::pair{clock_.game_time + seconds, delayed_seq_++},
                     Delayed{&c, c.life_token(), found, clock_.frame});
}

namespace {
/// Delivers a contact to the components of both objects. The lists are copied
/// first: a contact step may add components or deactivate the other side.
void deliver_contact(SceneObject& a, SceneObject& b, void (Component::*step)(SceneObject&)) {
    auto deliver = [step](SceneObject& self, SceneObject& other) {
        std::vector<Component*> cs;
        cs.reserve(self.components().size());
        for (auto& c : self.components()) cs.push_back(c.get());
        for (Component* c : cs)
            if (c->alive() && self.active_in_hierarchy()) (c->*step)(other);
    };
    deliver(a, b);
    deliver(b, a);
}
}  // namespace

void Engine::trigger_contact(SceneObject& a, SceneObject& b) {
    class_state_.own();
    deliver_contact(a, b, &Component::OnTriggerEnter);
}

void Engine::collision_contact(SceneObject& a, SceneObject& b) {
    class_state_.own();
    deliver_contact(a, b, &Component::OnCollisionEnter);
}

void Engine::start_pass() {
    // Components enabled by a scene-start step start in the same pass.
    // NOLINTNEXTLINE(modernize-loop-convert): the list grows while it is walked.
    for (std::size_t i = 0; i < pending_start_.size(); ++i) {
        Component* c = pending_start_[i];
        if (!c->alive() || c->started_) continue;
        if (!c->enabled_) continue;  // started again when it is next enabled
        c->started_ = true;
        c->Start();
    }
    pending_start_.clear();
}

void Engine::update_pass() {
    // Index loop: a frame step may enable components (appended, not started yet).
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
        Component* c = updaters_[i];
        if (c->enabled_ && c->started_ && c->alive()) c->Update();
    }
    if (updaters_dirty_) {
        updaters_dirty_ = false;
        std::erase_if(updaters_, [](Component* c) {
            bool keep = c->enabled_ && c->alive();
            if (!keep) c->updates_ = false;
            return !keep;
        });
    }
}

void Engine::delayed_pass() {
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->first.first > clock_.game_time + kTimeEpsilon) break;
        if (it->second.frame >= clock_.frame) {  // asked for in this very frame
            ++it;
            continue;
        }
        Delayed d = it->second;
        it = delayed_.erase(it);
        if (d.life.expired()) continue;
        d.op->call(d.target, {}, NoNames{});
    }
}

void Engine::run_frame(double real_dt) {
    BL_ASSERT(std::this_thread::get_id() == thread_ &&
              "run_frame called off the thread that made the engine");
    BL_ASSERT(!in_frame_ && "run_frame called from inside a frame (a component step or a hook)");
    BL_ASSERT(handling_ == 0 && "run_frame called from inside a handler run by handle()");
    class_state_.own();
    // The steps are numbered as docs/frame-order.md numbers them.
    in_frame_ = true;
    // 1. Clocks.
    ++clock_.frame;
    clock_.real_time += real_dt;
    clock_.real_dt = real_dt;
    // 2. Services, also while suspended.
    {
        Walk walk(*this, hook_walks_);
        // NOLINTNEXTLINE(modernize-loop-convert): hooks added meanwhile wait in hook_arrivals_.
        for (std::size_t i = 0; i < hooks_.size(); ++i)
            if (!hooks_[i].removed && hooks_[i].hooks.service) hooks_[i].hooks.service();
    }
    // 3. Suspension: real time passed, game time did not.
    if (suspended_) {
        clock_.delta_time = 0;
        keyboard_.end_frame();
        prefs_.end_frame();
        in_frame_ = false;
        return;
    }
    // 4. Game time.
    clock_.delta_time = static_cast<float>(real_dt) * clock_.time_scale;
    clock_.game_time += clock_.delta_time;

    // 5. Background loads move on; one that reached its switch point takes over.
    if (!async_loads_.empty()) {
        auto op = async_loads_.front();
        if (op->progress >= kLoadReady) {
            async_loads_.erase(async_loads_.begin());
            in_frame_ = false;
            switch_scene(op->scene);
            in_frame_ = true;
            op->progress = 1;
            op->done = true;
        } else {
            op->progress = std::min(kLoadReady, op->progress + kLoadStep);
        }
    }
    // 6. Physics and its contacts.
    {
        Walk walk(*this, hook_walks_);
        // NOLINTNEXTLINE(modernize-loop-convert): hooks added meanwhile wait in hook_arrivals_.
        for (std::size_t i = 0; i < hooks_.size(); ++i)
            if (!hooks_[i].removed && hooks_[i].hooks.physics) hooks_[i].hooks.physics(clock_.delta_time);
    }
    // 7. Scene-start steps of components enabled since the last frame.
    start_pass();
    // 8. Frame steps.
    update_pass();
    // 9. Delayed calls that are due.
    delayed_pass();
    // 10. Timed sequences whose waits are over.
    scheduler_.resume_due();
    // 11. End-of-frame waits.
    scheduler_.resume_end_of_frame();
    // 12. A scene load asked for during the frame.
    if (!pending_load_.empty()) {
        std::string name = std::exchange(pending_load_, {});
        in_frame_ = false;
        switch_scene(name);
        in_frame_ = true;
    }
    // 13. Deferred destruction, last (after any change a walk left by an
    // exception did not apply).
    settle();
    collect_destroyed();
    // 14. Key edges cleared; the frame's preference writes go to the writer.
    keyboard_.end_frame();
    prefs_.end_frame();
    in_frame_ = false;
}

}  // namespace bl
