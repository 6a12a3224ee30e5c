/*
 * Supplies the general words of a scenario: lines that set up, start and step the game, feed it
 * input, call operations and print its state. Handlers turn words into live objects and components
 * through the lookup methods here, which throw instead of returning null. A path given to `get` is
 * walked segment by segment: its head finds an object, a component or a class-wide field, and each
 * later segment replaces the current value until the last one is formatted. The frame length set
 * by `frames` stays in `dt_` and also governs later `seconds` and `key tap` lines.
 */
#include <cstdint>
#include <ostream>

#include "app/sim/console.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace sim {

namespace {

// The limit for one line, tested by both `frames` and `seconds`.
constexpr double kDay = Console::max_seconds;
/// Shortest frame, in seconds, other than none.
constexpr double kMinFrame = 1e-6;
/// Most frames one line may ask for.
constexpr long kMaxFrames = 10'000'000;
/// The fastest game time may run against real time.
constexpr double kMaxTimeScale = 100;

// Lets the arguments of `call` name scene objects. It keeps a reference to the engine, so it is
// made on the stack for one line and not stored.
struct EngineNames final : bl::Resolver {
    const bl::Engine& e;
    explicit EngineNames(const bl::Engine& en) : e(en) {}
    bl::SceneObject* object(std::string_view n) const override { return e.find_any(n); }
};

// Empty parts are kept: `a..b` gives `a`, an empty string and `b`. Even an empty path gives one
// part, so `get` may read `segs[0]` without a check.
std::vector<std::string> split_dots(std::string_view path) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : path) {
        if (c == '.') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

/// "FIELD[2][0]" → "FIELD" and {2, 0}.
std::string split_index(const std::string& seg, std::vector<long>& idx) {
    auto b = seg.find('[');
    // Without a bracket the whole segment is the name and `idx` stays as it was.
    if (b == std::string::npos) return seg;
    std::string name = seg.substr(0, b);
    std::size_t pos = b;
    while (pos < seg.size()) {
        // After a closing bracket only another opening one may follow, so `list[2]x` is refused.
        if (seg[pos] != '[') Console::fail("bad index in " + seg);
        auto e = seg.find(']', pos);
        if (e == std::string::npos) Console::fail("bad index in " + seg);
        // In `f[12]` the brackets are at 1 and 4, so two characters from offset 2 are read, giving
        // 12. A negative number gets through here; the callers check the range against the list.
        idx.push_back(Console::parse_long(Tok{seg.substr(pos + 1, e - pos - 1)}));
        pos = e + 1;
    }
    return name;
}

bl::Value object_accessor(bl::SceneObject& o, const std::string& a, const bl::Registry& reg, bool& ok);

/// An accessor that a component answers itself; else its scene object answers.
bl::Value component_accessor(bl::Component& c, const std::string& a, const bl::Registry& reg, bool& ok) {
    // Set first so that each match can simply return; only the end of `object_accessor` clears it.
    ok = true;
    if (auto* t = dynamic_cast<bl::Text*>(&c); t && a == "text") return t->text;
    if (auto* i = dynamic_cast<bl::Image*>(&c); i && a == "fill") return i->fillAmount;
    if (auto* s = dynamic_cast<bl::AudioSource*>(&c)) {
        if (a == "volume") return s->volume;
        if (a == "clip") return s->clip;
    }
    if (auto* b = dynamic_cast<bl::Button*>(&c); b && a == "interactable") return b->interactable;
    if (auto* r = dynamic_cast<bl::RawImage*>(&c)) {
        if (a == "texture") return r->texture;
        if (a == "tint") return r->color;
    }
    // This is how `CLASS.pos` or `CLASS.name` reads from the object that carries the component.
    return object_accessor(c.gameObject(), a, reg, ok);
}

// Looks up a word in a fixed order: the object's own properties, then those of its UI and audio
// components, then class names. An earlier match hides a later one. `ok` becomes false only when
// nothing knows the word.
bl::Value object_accessor(bl::SceneObject& o, const std::string& a, const bl::Registry& reg, bool& ok) {
    ok = true;
    auto& t = o.transform();
    if (a == "active") return bl::Word{o.active_self() ? "active" : "inactive"};
    if (a == "pos") return t.position();
    if (a == "rot") return t.rotation();
    if (a == "x") return t.position().x;
    if (a == "y") return t.position().y;
    if (a == "z") return t.position().z;
    if (a == "qx") return t.rotation().x;
    if (a == "qy") return t.rotation().y;
    if (a == "qz") return t.rotation().z;
    if (a == "qw") return t.rotation().w;
    if (a == "name") return o.name();
    if (a == "tag") return o.tag();
    // Properties of a UI element or audio source on the object.
    for (auto& c : o.components()) {
        // With several suitable components on the object, the first in component order answers.
        if (auto* tx = dynamic_cast<bl::Text*>(c.get()); tx && a == "text") return tx->text;
        if (auto* im = dynamic_cast<bl::Image*>(c.get()); im && a == "fill") return im->fillAmount;
        if (auto* s = dynamic_cast<bl::AudioSource*>(c.get())) {
            if (a == "volume") return s->volume;
            if (a == "clip") return s->clip;
        }
        if (auto* b = dynamic_cast<bl::Button*>(c.get()); b && a == "interactable") return b->interactable;
        if (auto* r = dynamic_cast<bl::RawImage*>(c.get())) {
            if (a == "texture") return r->texture;
            if (a == "tint") return r->color;
        }
    }
    // A component of a class on the object.
    if (const bl::ClassInfo* cls = reg.find(a)) {
        // Compares the exact class, so a component of a derived class does not match, and skips
        // components that are no longer alive.
        for (auto& c : o.components())
            if (&c->class_info() == cls && c->alive()) return c.get();
        // A known class that the object lacks fails here with the object's name, rather than as an
        // unknown accessor.
        Console::fail("@" + o.name() + " has no " + a);
    }
    // The caller reports this, because only it knows the whole path.
    ok = false;
    return {};
}

}  // namespace

bl::SceneObject& Console::object(std::string_view word) {
    if (word.empty() || word[0] != '@') fail("not an object: " + std::string(word));
    // The name is looked up without its `@`.
    bl::SceneObject* o = engine().find_any(word.substr(1));
    if (!o) fail("no object named " + std::string(word.substr(1)));
    return *o;
}

bl::Component& Console::component(std::string_view word) {
    const bl::Registry& reg = engine().registry();
    if (!word.empty() && word[0] == '@') {
        // The first dot ends the object's name, so an object with a dot in its name cannot be
        // reached this way.
        auto dot = word.find('.');
        if (dot == std::string_view::npos) fail("not a component: " + std::string(word));
        bl::SceneObject& o = object(word.substr(0, dot));
        std::string cls(word.substr(dot + 1));
        if (!reg.find(cls)) fail("unknown class " + cls);
        for (auto& c : o.components())
            if (c->class_info().name == cls && c->alive()) return *c;
        fail("@" + o.name() + " has no " + cls);
    }
    std::string name(word);
    // Zero means that no number was given. An explicit `#0` is refused below, so the two cases
    // cannot be confused.
    long n = 0;
    if (auto hash = name.find('#'); hash != std::string::npos) {
        n = parse_long(Tok{name.substr(hash + 1)});
        name = name.substr(0, hash);
        if (n < 1) fail("component numbers start at 1");
    }
    const bl::ClassInfo* cls = reg.find(name);
    if (!cls) fail("unknown class " + name);
    auto all = engine().components_of(*cls);
    if (n > 0) {
        if (static_cast<std::size_t>(n) > all.size()) fail("there is no " + std::string(word));
        // Numbers count from 1: `CLASS#2` is element 1 of the list.
        return *all[static_cast<std::size_t>(n - 1)];
    }
    // Without a number, the component in the class's slot comes before the list. A plain `CLASS`
    // can therefore be a different component from `CLASS#1`. An empty slot falls back to the first
    // in the list.
    if (cls->slot)
        if (bl::Component* c = cls->slot()) return *c;
    if (all.empty()) fail("there is no live " + name);
    return *all.front();
}

bl::SceneObject& Console::player() {
    bl::SceneObject* p = engine().find_with_tag("Player");
    if (!p) fail("there is no active player car (an object tagged Player)");
    return *p;
}

bl::SceneObject& Console::target(const Args& args, std::size_t at) {
    if (at >= args.size()) fail("missing TAG or @NAME");
    const Tok& t = args[at];
    // A quoted word is taken as a tag even when it starts with `@`.
    if (!t.quoted && !t.text.empty() && t.text[0] == '@') return object(t.text);
    // The number is optional and defaults to the first object; `cone 3` takes element 2 of the
    // tagged objects.
    long n = at + 1 < args.size() ? parse_long(args[at + 1]) : 1;
    auto all = engine().find_all_with_tag(t.text);
    // Testing for less than 1 first keeps a negative number from becoming a huge index in the
    // cast.
    if (n < 1 || static_cast<std::size_t>(n) > all.size())
        fail("there is no active object number " + std::to_string(n) + " tagged " + t.text);
    return *all[static_cast<std::size_t>(n - 1)];
}

// Resolves the head of the path into `cur`, with `i` as the first segment not yet used, then lets
// the loop follow the rest. For `CLASS#2.items[1].x` the head gives the second component, `items`
// a list, `[1]` its second element and `x` a coordinate of that.
std::string Console::get(std::string_view path) {
    const bl::Registry& reg = engine().registry();
    auto segs = split_dots(path);
    bl::Value cur;
    std::size_t i = 0;
    if (!segs[0].empty() && segs[0][0] == '@') {
        bl::SceneObject& o = object(segs[0]);
        cur = &o;
        i = 1;
        // A class name right after the object is resolved with it, so both segments are used up.
        // Any other word is left for the loop to treat as an accessor of the object.
        if (segs.size() > 1 && reg.find(segs[1])) {
            cur = &component(segs[0] + "." + segs[1]);
            i = 2;
        }
    } else {
        std::string head = segs[0];
        std::string cname = head.substr(0, head.find('#'));
        const bl::ClassInfo* cls = reg.find(cname);
        if (!cls) fail("unknown class " + cname);
        // A class-wide field can be read while no component of the class is alive. This applies
        // only without `#N`, and only if no instance field has the same name; otherwise a
        // component is needed.
        if (segs.size() > 1 && head == cname) {
            std::vector<long> idx;
            std::string f = split_index(segs[1], idx);
            if (const bl::FieldInfo* cf = cls->class_field(f); cf && !cls->field(f)) {
                cur = cf->get(nullptr);
                // The indexes must be applied here, since the loop below starts after this
                // segment.
                for (long k : idx) {
                    auto* l = cur.get_if<bl::Value::List>();
                    if (!l || k < 0 || static_cast<std::size_t>(k) >= l->size())
                        fail("no element " + segs[1]);
                    // The element is copied out first: `l` points into `cur`, and assigning from
                    // it directly would read from a list that is being replaced.
                    bl::Value e = (*l)[static_cast<std::size_t>(k)];
                    cur = e;
                }
                i = 2;
            }
        }
        // Still zero when the head was not read as a class-wide field, so a live component is
        // required.
        if (i == 0) {
            cur = &component(head);
            i = 1;
        }
    }
    for (; i < segs.size(); ++i) {
        std::vector<long> idx;
        std::string name = split_index(segs[i], idx);
        bool ok = false;
        bl::Value next;
        // A null pointer is not followed by this branch or the next two, so such a path ends in a
        // failure message instead of a crash.
        if (auto* c = cur.get_if<bl::Component*>(); c && *c) {
            const bl::ClassInfo& cls = (*c)->class_info();
            // The order decides which meaning wins: `gameObject`, then an instance field, a
            // class-wide field and last an accessor. A field called `x` thus hides the object's x
            // position.
            if (name == "gameObject") {
                next = &(*c)->gameObject(), ok = true;
            } else if (auto* f = cls.field(name)) {
                next = f->get(*c), ok = true;
            } else if (auto* cf = cls.class_field(name)) {
                next = cf->get(nullptr), ok = true;
            } else {
                next = component_accessor(**c, name, reg, ok);
            }
        } else if (auto* o = cur.get_if<bl::SceneObject*>(); o && *o) {
            next = object_accessor(**o, name, reg, ok);
        } else if (auto* t = cur.get_if<bl::Transform*>(); t && *t) {
            // A transform answers with the accessors of the object it belongs to.
            next = object_accessor((*t)->gameObject(), name, reg, ok);
        } else if (auto* l = cur.get_if<bl::Value::List>(); l && name == "count") {
            next = static_cast<int>(l->size()), ok = true;
        } else if (auto* v = cur.get_if<bl::Vec3>()) {
            ok = true;
            if (name == "x") next = v->x;
            else if (name == "y") next = v->y;
            else if (name == "z") next = v->z;
            else ok = false;
        } else if (auto* q = cur.get_if<bl::Quat>()) {
            ok = true;
            if (name == "qx") next = q->x;
            else if (name == "qy") next = q->y;
            else if (name == "qz") next = q->z;
            else if (name == "qw") next = q->w;
            else ok = false;
        } else if (auto* s = cur.get_if<std::string>(); s && name == "count") {
            // For text this counts bytes, so a character outside ASCII counts more than once in
            // UTF-8.
            next = static_cast<int>(s->size()), ok = true;
        } else if (cur.is_none()) {
            // Says that the step before gave no value, which is a different mistake from a
            // misspelt name.
            fail("nothing to read '" + name + "' from in " + std::string(path));
        }
        if (!ok) fail("no field or accessor '" + name + "' in " + std::string(path));
        cur = std::move(next);
        for (long k : idx) {
            auto* l = cur.get_if<bl::Value::List>();
            // Indexes count from 0. A negative one is refused before the cast, which would make it
            // very large.
            if (!l || k < 0 || static_cast<std::size_t>(k) >= l->size())
                fail("no element [" + std::to_string(k) + "] in " + std::string(path));
            bl::Value e = (*l)[static_cast<std::size_t>(k)];
            cur = e;
        }
    }
    // A path of one segment skips the loop and prints the object or component itself.
    return format_value(cur);
}

// Registers the built-in words. The handlers are written inside a member function, so they may use
// the private `dt_` and call `fail` without naming the class. Those marked `true` also work before
// `start`.
void Console::add_builtins() {
    // --- Set-up -----------------------------------------------------------------
    add_command(
        "override",
        [](Console& c, const Args& a) {
            if (a.size() < 2) fail("override needs CLASS.FIELD VALUE");
            auto dot = a[0].text.find('.');
            if (dot == std::string::npos) fail("override needs CLASS.FIELD");
            std::string cls = a[0].text.substr(0, dot), field = a[0].text.substr(dot + 1);
            const bl::ClassInfo* ci = c.engine().registry().find(cls);
            if (!ci) fail("unknown class " + cls);
            if (!ci->field(field)) fail(cls + " has no field " + field);
            // A list may be written with blanks after its commas: join the rest.
            Tok joined = a[1];
            // `[1, 2, 3]` arrives as three words and becomes one text again. The first word's
            // `quoted` flag is kept for the whole.
            for (std::size_t i = 2; i < a.size(); ++i) joined.text += " " + a[i].text;
            bl::Value value = parse_value(joined);
            // Checked now: a value the field cannot take would leave it at its
            // default without a word when the component is made.
            const bl::FieldInfo* fi = ci->field(field);
            // A resolver that finds nothing, so the check does not depend on which objects a scene
            // holds.
            struct NoObjects final : bl::Resolver {
                bl::SceneObject* object(std::string_view) const override { return nullptr; }
            } none;
            // A field without an `accepts` function cannot be overridden at all.
            if (!fi->accepts || !fi->accepts(value, none))
                fail(joined.text + " is no value for " + cls + "." + field);
            c.engine().set_override(cls, field, std::move(value));
        },
        true);
    add_command(
        "seed",
        [](Console& c, const Args& a) {
            if (a.size() != 1) fail("seed needs N");
            const long n = parse_long(a[0]);
            // Checked before the cast, which would turn 4294967296 into 0.
            if (n < 0 || n > static_cast<long>(UINT32_MAX)) fail("seed N must be 0 to 4294967295");
            c.engine().seed(static_cast<std::uint32_t>(n));
        },
        true);

    // --- Running the game ------------------------------------------------------
    add_command(
        "start",
        [](Console& c, const Args& a) {
            if (c.app().started()) fail("the app is already started");
            std::string scene = a.empty() ? "MainMenu" : a[0].text;
            // The scene is checked first, so a misspelt name leaves the app not started and the
            // line simply fails.
            if (!c.engine().has_scene(scene)) fail("unknown scene " + scene);
            c.app().start(scene);
        },
        true);
    add_command("load", [](Console& c, const Args& a) {
        if (a.size() != 1) fail("load needs SCENE");
        if (!c.engine().has_scene(a[0].text)) fail("unknown scene " + a[0].text);
        c.engine().load_scene(a[0].text);
    });
    add_command("spawn", [](Console& c, const Args& a) {
        if (a.empty()) fail("spawn needs CLASS");
        const bl::ClassInfo* cls = c.engine().registry().find(a[0].text);
        // A class that cannot be created is reported in the same way as one that does not exist.
        if (!cls || !cls->create) fail("unknown class " + a[0].text);
        // The second word names the new object; without it the object takes the class name.
        auto& o = c.engine().create_object(a.size() > 1 ? a[1].text : a[0].text);
        o.add_component(*cls);
        // The start steps run as part of this line, without playing a frame.
        c.engine().run_start_steps();
    });
    add_command("frames", [](Console& c, const Args& a) {
        if (a.empty() || a.size() > 2) fail("frames needs N [DT]");
        long n = parse_long(a[0]);
        if (n < 0) fail("frames needs N >= 0");
        if (n > kMaxFrames) fail("more than " + std::to_string(kMaxFrames) + " frames in one line");
        // Without DT, the length from the last `frames` line that gave one applies, or 1/60 second
        // at first.
        double dt = c.dt_;
        if (a.size() == 2) {
            dt = parse_double(a[1]);
            if (dt < 0) fail("DT must not be negative");
            // Game time is kept in floats: shorter frames would not move it at all.
            if (dt > 0 && dt < kMinFrame)
                fail("frames " + a[0].text + " " + a[1].text + " are shorter than 1 microsecond");
        }
        // Both limits are needed: 10,000,000 frames of 1/60 second pass the count but add up to
        // about 166,667 seconds, more than the 86,400 of a day.
        if (static_cast<double>(n) * dt > kDay) fail("frames that add up to more than a day");
        // Stored only after all checks, so a refused line does not change the frame length.
        // `frames 0 0.02` sets it without playing anything.
        c.dt_ = dt;
        c.run_frames(n);
    });
    add_command("seconds", [](Console& c, const Args& a) {
        if (a.size() != 1) fail("seconds needs S");
        double s = parse_double(a[0]);
        if (s < 0) fail("seconds S must not be negative");
        if (s > kDay) fail("seconds longer than a day");
        // `frames` accepts a length of 0, with which the loop below would never end and the
        // division would be by zero.
        if (c.dt_ <= 0) fail("frames of length 0 never add up to seconds");
        // At the shortest frame, 1 microsecond, `seconds 20` would need 20,000,000 frames and is
        // refused.
        if (s / c.dt_ > static_cast<double>(kMaxFrames))
            fail("seconds that take more than " + std::to_string(kMaxFrames) + " frames");
        double passed = 0;
        // The small tolerance absorbs rounding: sixty frames of 1/60 second may add up to slightly
        // less than 1, and `seconds 1` must not play a 61st. It is far below the shortest frame. A
        // length that does not divide S runs over: 1 second in frames of 0.3 takes four.
        while (passed + 1e-9 < s) {
            c.run_frames(1);
            passed += c.dt_;
        }
    });
    add_command("timescale", [](Console& c, const Args& a) {
        if (a.size() != 1) fail("timescale needs X");
        const double x = parse_double(a[0]);
        if (x < 0 || x > kMaxTimeScale) fail("timescale X must be 0 to 100");
        c.engine().set_time_scale(static_cast<float>(x));
    });
    // Runs an operation by name. The class comes from the registry or, for `@NAME.CLASS`, from the
    // component found; then the overloads are tried in order until one takes the arguments.
    add_command("call", [](Console& c, const Args& a) {
        if (a.empty()) fail("call needs CLASS.OP");
        const std::string& w = a[0].text;
        // The last dot is used because `@NAME.CLASS.OP` has two, and everything before the
        // operation names the component.
        auto dot = w.rfind('.');
        if (dot == std::string::npos) fail("call needs CLASS.OP");
        std::string head = w.substr(0, dot), op = w.substr(dot + 1);
        std::vector<bl::Value> args;
        for (std::size_t i = 1; i < a.size(); ++i) args.push_back(parse_value(a[i]));
        EngineNames names(c.engine());
        const bl::ClassInfo* cls = nullptr;
        bl::Component* self = nullptr;
        std::string cname = head.substr(0, head.find('#'));
        // A word with `@` starts with an object, so its class is known only once `component` has
        // resolved it.
        if (head[0] != '@') {
            cls = c.engine().registry().find(cname);
            if (!cls) fail("unknown class " + cname);
        }
        // Class-wide operations need no live component.
        bool is_static = false;
        if (cls) {
            auto ops = cls->find_ops(op);
            // The first overload decides for all of them whether a live component is needed.
            is_static = !ops.empty() && ops.front()->is_static;
        }
        // For a class-wide operation `self` stays null. Any other needs a component, and fails
        // here if there is none.
        if (!is_static) {
            self = &c.component(head);
            cls = &self->class_info();
        }
        // Looked up again because `cls` may only now be known.
        auto ops = cls->find_ops(op);
        if (ops.empty()) fail(cls->name + " has no operation " + op);
        for (const bl::OpInfo* o : ops) {
            if (o->arity != args.size()) continue;
            std::optional<bl::Value> r;
            c.engine().handle([&] { r = o->call(self, args, names); });
            // An empty result means that the arguments did not convert, so the next overload with
            // the same number of arguments gets its turn. The first that accepts them ends the
            // line.
            if (r) {
                if (o->has_result) c.out() << w << " = " << format_value(*r) << "\n";
                return;
            }
        }
        // Reached when no overload has this number of arguments or none could convert them.
        fail("the arguments do not fit " + cls->name + "." + op);
    });
    add_command("click", [](Console& c, const Args& a) {
        if (a.size() != 1) fail("click needs @NAME");
        auto* b = c.object(a[0].text).get_component<bl::Button>();
        if (!b) fail(a[0].text + " is not a button");
        b->click();
    });
    // The other object is resolved before the car, so a wrong tag is reported even when there is
    // no player. `touch` makes a trigger contact, while `hit` below makes a collision with the
    // same words.
    add_command("touch", [](Console& c, const Args& a) {
        bl::SceneObject& other = c.target(a, 0);
        bl::SceneObject& car = c.player();
        c.engine().handle([&] { c.engine().trigger_contact(car, other); });
    });
    add_command("hit", [](Console& c, const Args& a) {
        bl::SceneObject& other = c.target(a, 0);
        bl::SceneObject& car = c.player();
        c.engine().handle([&] { c.engine().collision_contact(car, other); });
    });
    add_command("key", [](Console& c, const Args& a) {
        if (a.size() != 2) fail("key needs down|up|tap NAME");
        auto code = bl::key_code(a[1].text);
        if (!code) fail("unknown key " + a[1].text);
        auto& kb = c.engine().keyboard();
        if (a[0].text == "down") kb.press(*code);
        else if (a[0].text == "up") kb.release(*code);
        else if (a[0].text == "tap") {
            // The key is held across one frame of the current length so that the game can see it
            // pressed. After `down` it stays held until an `up` line.
            kb.press(*code);
            c.run_frames(1);
            kb.release(*code);
        } else fail("key needs down, up or tap");
    });

    // --- Queries -----------------------------------------------------------------
    add_query("get", [](Console& c, const Args& a) {
        if (a.size() != 1) fail("get needs one PATH");
        return c.get(a[0].text);
    });
    add_query(
        "pref",
        [](Console& c, const Args& a) -> std::string {
            if (a.size() != 1) fail("pref needs KEY");
            auto& p = c.app().prefs();
            // A missing key gets a word of its own, so it cannot be mistaken for a stored 0.
            if (!p.has(a[0].text)) return "absent";
            // Text values are looked for first and printed in quotes; what is left is read as an
            // integer.
            for (auto& [k, v] : p.entries())
                if (k == a[0].text && std::holds_alternative<std::string>(v))
                    return quote(std::get<std::string>(v));
            return std::to_string(p.get_int(a[0].text));
        },
        true);
    add_query("scene", [](Console& c, const Args&) { return c.engine().scene_name(); });
    add_query("listener",
              [](Console& c, const Args&) { return format_float(c.engine().audio().listener_volume); });
    add_query(
        "app",
        [](Console& c, const Args&) -> std::string {
            // Before `start` the answer is `running`, and the engine is not asked.
            return c.app().started() && c.engine().quit_requested() ? "quit" : "running";
        },
        true);
    add_query("tagged", [](Console& c, const Args& a) {
        if (a.empty() || a.size() > 2) fail("tagged needs TAG [N]");
        long n = a.size() == 2 ? parse_long(a[1]) : 1;
        long k = 0;
        for (bl::SceneObject* o : c.engine().objects()) {
            // `k` grows only when the tag matches, because `||` skips its right side otherwise, so
            // N counts matching objects from 1. Inactive objects count too, unlike in `target`, so
            // the same number can mean another object there. An N below 1 matches nothing and
            // fails.
            if (o->tag() != a[0].text || ++k != n) continue;
            return o->name() + " " + (o->active_self() ? "active" : "inactive") +
                   " pos=" + format_vec(o->transform().position()) +
                   " rot=" + format_quat(o->transform().rotation());
        }
        fail("there is no object number " + std::to_string(n) + " tagged " + a[0].text);
    });

    // --- Listings -------------------------------------------------------------------
    add_listing(
        "prefs",
        [](Console& c, const Args&) {
            for (auto& [k, v] : c.app().prefs().entries()) {
                // A value that is not an integer is read as text, the other type a preference
                // holds here.
                c.out() << k << " = "
                        << (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v))
                                                           : quote(std::get<std::string>(v)))
                        << "\n";
            }
        },
        true);
    add_listing("log", [](Console& c, const Args&) {
        for (auto& l : c.engine().log().drain()) c.out() << "log: " << l << "\n";
    });
    add_listing("sounds", [](Console& c, const Args&) {
        // Taking the list and leaving an empty one in its place means that each sound is printed
        // once; the next `sounds` shows only those started since.
        for (auto& s : std::exchange(c.engine().audio().started, {}))
            c.out() << "sound: " << s.source << " " << s.clip << "\n";
    });
    add_listing("opened", [](Console& c, const Args&) {
        for (auto& u : c.engine().drain_opened()) c.out() << "opened: " << u << "\n";
    });
}

}  // namespace sim
