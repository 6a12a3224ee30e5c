/*
 * Turns numbers, vectors, colours, scene objects and generic values into the text that console
 * queries answer with. Vectors, quaternions and colours all build on format_float, so a number
 * looks the same wherever it is nested. format_value picks the formatter by the type a value
 * holds, calls itself for the items of a list, and hands live components to format_component,
 * which goes by their concrete class.
 */
#include <charconv>
#include <cmath>

#include "app/sim/console.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

namespace sim {

// Narrowed to float first, since to_chars then gives the shortest text that reads back as the same
// float: 0.1f widened to a double still prints as 0.1, not 0.10000000149011612.
std::string format_float(double d) {
    float f = static_cast<float>(d);
    if (f == 0) f = 0;  // no "-0"
    // The longest shortest-form float has a sign, nine digits, a point and a four-character
    // exponent, 15 in all, so to_chars cannot run out of room and ec goes unchecked.
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, p);
}

std::string format_vec(bl::Vec3 v) {
    return "(" + format_float(v.x) + ", " + format_float(v.y) + ", " + format_float(v.z) + ")";
}

std::string format_quat(bl::Quat q) {
    return "(" + format_float(q.x) + ", " + format_float(q.y) + ", " + format_float(q.z) + ", " +
           format_float(q.w) + ")";
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

namespace {
std::string format_color(bl::Color c) {
    return "(" + format_float(c.r) + ", " + format_float(c.g) + ", " + format_float(c.b) + ", " +
           format_float(c.a) + ")";
}
std::string format_texture(const bl::Texture& t) {
    return t ? "image " + std::to_string(t->width) + "x" + std::to_string(t->height) : "none";
}
// Needs a non-null component; format_value checks that before the call. The first cast that
// matches decides the text, and a component of another class is told by its object's active_self
// flag.
std::string format_component(bl::Component* c) {
    if (auto* t = dynamic_cast<bl::Text*>(c)) return quote(t->text);
    if (auto* i = dynamic_cast<bl::Image*>(c)) return "fill=" + format_float(i->fillAmount);
    if (auto* r = dynamic_cast<bl::RawImage*>(c))
        return format_texture(r->texture) + " tint=" + format_color(r->color);
    if (auto* a = dynamic_cast<bl::AudioSource*>(c))
        return "volume=" + format_float(a->volume) + " clip=" + (a->clip ? a->clip->name : "none");
    if (auto* b = dynamic_cast<bl::Button*>(c))
        return std::string("interactable=") + (b->interactable ? "true" : "false");
    return c->gameObject().active_self() ? "active" : "inactive";
}
}  // namespace

// A new alternative in bl::Value needs its own overload in V: without one the visit does not
// compile, or quietly takes an implicit conversion, as a pointer to bool.
std::string format_value(const bl::Value& value) {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return format_float(f); }
        std::string operator()(double d) const { return format_float(d); }
        std::string operator()(const std::string& s) const { return quote(s); }
        std::string operator()(bl::Vec2 v) const {
            return "(" + format_float(v.x) + ", " + format_float(v.y) + ")";
        }
        std::string operator()(bl::Vec3 v) const { return format_vec(v); }
        std::string operator()(bl::Quat q) const { return format_quat(q); }
        std::string operator()(bl::Color c) const { return format_color(c); }
        // Names and words stay bare while strings are quoted, so the string "none" can be told
        // from the answer none.
        std::string operator()(const bl::Name& n) const { return n.name; }
        std::string operator()(const bl::Word& w) const { return w.word; }
        std::string operator()(const bl::Shown& s) const { return s.text; }
        std::string operator()(bl::SceneObject* o) const {
            if (!o) return "none";
            return o->active_self() ? "active" : "inactive";
        }
        std::string operator()(bl::Transform* t) const {
            if (!t) return "none";
            return "pos=" + format_vec(t->position()) + " rot=" + format_quat(t->rotation());
        }
        std::string operator()(bl::Component* c) const {
            return c && c->alive() ? format_component(c) : "none";
        }
        std::string operator()(const bl::Texture& t) const { return format_texture(t); }
        std::string operator()(const bl::AudioClip& c) const { return c ? "clip " + c->name : "none"; }
        // An empty list gives [], and a list of 1, true and the string a gives [1, true, "a"].
        std::string operator()(const bl::Value::List& l) const {
            std::string s = "[";
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (i) s += ", ";
                s += format_value(l[i]);
            }
            return s + "]";
        }
        std::string operator()(const std::shared_ptr<const bl::Binding>& b) const {
            return b ? b->op : "none";
        }
    };
    return std::visit(V{}, value.v);
}

}  // namespace sim
