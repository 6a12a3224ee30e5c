#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/assert.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/value.h"

namespace bl {

/// Turns names in scene data or console lines into scene objects.
class Resolver {
public:
    virtual ~Resolver() = default;
    /// The first object of that name, active or not; null when there is none.
    virtual SceneObject* object(std::string_view name) const = 0;
};

/// How a field or argument type travels as a Value. Specialise it for a type
/// of your own (an SDK object, an enum with names) next to that type.
template <class T, class = void> struct FieldTraits;

template <> struct FieldTraits<bool> {
    static Value to_value(bool b) { return b; }
    static bool from_value(const Value& v, const Resolver&, bool& out) {
        if (auto p = v.get_if<bool>()) return out = *p, true;
        return false;
    }
};
template <> struct FieldTraits<int> {
    static Value to_value(int i) { return i; }
    static bool from_value(const Value& v, const Resolver&, int& out) {
        if (auto p = v.get_if<int>()) return out = *p, true;
        return false;
    }
};
template <> struct FieldTraits<float> {
    static Value to_value(float f) { return f; }
    static bool from_value(const Value& v, const Resolver&, float& out) {
        // The value is read as a double through number() and then narrowed, so digits beyond float
        // precision are lost. The target is written only once that read has succeeded.
        double d;
        if (!v.number(d)) return false;
        out = static_cast<float>(d);
        return true;
    }
};
template <> struct FieldTraits<std::string> {
    static Value to_value(const std::string& s) { return s; }
    static bool from_value(const Value& v, const Resolver&, std::string& out) {
        if (auto p = v.get_if<std::string>()) return out = *p, true;
        return false;
    }
};
// Shared conversion for types that Value can be built from and asked for directly. When get_if
// finds no T, the target keeps its old contents.
template <class T> struct PlainTraits {
    static Value to_value(const T& x) { return x; }
    static bool from_value(const Value& v, const Resolver&, T& out) {
        if (auto p = v.get_if<T>()) return out = *p, true;
        return false;
    }
};
template <> struct FieldTraits<Vec2> : PlainTraits<Vec2> {};
template <> struct FieldTraits<Vec3> : PlainTraits<Vec3> {};
template <> struct FieldTraits<Quat> : PlainTraits<Quat> {};
template <> struct FieldTraits<Color> : PlainTraits<Color> {};
template <> struct FieldTraits<Texture> : PlainTraits<Texture> {};
template <> struct FieldTraits<AudioClip> : PlainTraits<AudioClip> {};

template <> struct FieldTraits<SceneObject*> {
    // A null pointer travels as an empty Value, which from_value turns back into null, so an unset
    // reference survives the round trip.
    static Value to_value(SceneObject* o) { return o ? Value(o) : Value(); }
    static bool from_value(const Value& v, const Resolver& r, SceneObject*& out) {
        if (v.is_none()) return out = nullptr, true;
        if (auto p = v.get_if<SceneObject*>()) return out = *p, true;
        // A name that resolves to nothing fails the conversion but has already set the target to
        // null, unlike the list and map conversions, which leave it alone on failure.
        if (auto n = v.get_if<Name>()) return (out = r.object(n->name)) != nullptr;
        return false;
    }
};
template <> struct FieldTraits<Transform*> {
    static Value to_value(Transform* t) { return t ? Value(t) : Value(); }
    static bool from_value(const Value& v, const Resolver& r, Transform*& out) {
        SceneObject* o = nullptr;
        // A transform pointer is taken as it is; an empty value, an object or a name goes through
        // the SceneObject conversion and ends at that object's transform. Success with a null
        // object means the reference was cleared.
        if (auto p = v.get_if<Transform*>()) return out = *p, true;
        if (!FieldTraits<SceneObject*>::from_value(v, r, o)) return false;
        out = o ? &o->transform() : nullptr;
        return true;
    }
};
/// A reference to a component: set by the name of the object that carries it.
template <class T> struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    // The cast to the base pointer lets every component class travel as one stored type;
    // from_value gets the concrete class back with dynamic_cast.
    static Value to_value(T* c) { return c ? Value(static_cast<Component*>(c)) : Value(); }
    static bool from_value(const Value& v, const Resolver& r, T*& out) {
        if (v.is_none()) return out = nullptr, true;
        // A component of another class, or a stored null pointer, fails here and leaves the target
        // null. Only an empty Value clears a reference successfully.
        if (auto p = v.get_if<Component*>()) return (out = dynamic_cast<T*>(*p)) != nullptr;
        SceneObject* o = nullptr;
        if (auto p = v.get_if<SceneObject*>()) o = *p;
        if (auto n = v.get_if<Name>()) o = r.object(n->name);
        // Fails when no object was found or when the object carries no component of type T, so
        // naming an existing object is not enough.
        return o && (out = o->get_component<T>()) != nullptr;
    }
};
// Enums travel as their integer value. A full specialisation for one enum takes precedence over
// this partial one, which is how an enum can travel by name instead.
template <class T> struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Value to_value(T e) { return static_cast<int>(e); }
    static bool from_value(const Value& v, const Resolver&, T& out) {
        if (auto p = v.get_if<int>()) return out = static_cast<T>(*p), true;
        return false;
    }
};
template <class T> struct FieldTraits<std::vector<T>> {
    static Value to_value(const std::vector<T>& xs) {
        Value::List l;
        l.reserve(xs.size());
        for (const auto& x : xs) l.push_back(FieldTraits<T>::to_value(x));
        return l;
    }
    static bool from_value(const Value& v, const Resolver& r, std::vector<T>& out) {
        auto p = v.get_if<Value::List>();
        if (!p) return false;
        // Elements are converted into a separate vector that replaces the target only at the end.
        // If the second of three elements fails, the result is false and the target still holds
        // its old contents; an empty list succeeds and empties it.
        std::vector<T> xs(p->size());
        for (std::size_t i = 0; i < p->size(); ++i) {
            T x{};
            if (!FieldTraits<T>::from_value((*p)[i], r, x)) return false;
            xs[i] = std::move(x);
        }
        out = std::move(xs);
        return true;
    }
};
// std::vector<bool> hands out proxies; it gets its own element loop.
template <> struct FieldTraits<std::vector<bool>> {
    static Value to_value(const std::vector<bool>& xs) {
        Value::List l;
        for (bool x : xs) l.push_back(x);
        return l;
    }
    static bool from_value(const Value& v, const Resolver&, std::vector<bool>& out) {
        auto p = v.get_if<Value::List>();
        if (!p) return false;
        std::vector<bool> xs;
        for (auto& e : *p) {
            auto b = e.get_if<bool>();
            if (!b) return false;
            xs.push_back(*b);
        }
        out = std::move(xs);
        return true;
    }
};
/// A map keyed by text travels as a list of [key, value] pairs.
template <class V> struct FieldTraits<std::map<std::string, V>> {
    static Value to_value(const std::map<std::string, V>& m) {
        Value::List l;
        l.reserve(m.size());
        // The map is walked in key order, so the list comes out sorted whatever the insertion
        // order: b=2 added before a=1 gives [[a, 1], [b, 2]].
        for (const auto& [k, v] : m) l.push_back(Value::List{Value(k), FieldTraits<V>::to_value(v)});
        return l;
    }
    static bool from_value(const Value& v, const Resolver& r, std::map<std::string, V>& out) {
        auto p = v.get_if<Value::List>();
        if (!p) return false;
        std::map<std::string, V> m;
        for (const auto& e : *p) {
            auto pair = e.get_if<Value::List>();
            if (!pair || pair->size() != 2) return false;
            auto key = (*pair)[0].get_if<std::string>();
            V value{};
            if (!key || !FieldTraits<V>::from_value((*pair)[1], r, value)) return false;
            // Assignment makes the last pair win when a key is repeated: [[a, 1], [a, 2]] gives
            // a=2. As with vectors, the target is replaced only after every pair has converted.
            m[*key] = std::move(value);
        }
        out = std::move(m);
        return true;
    }
};

struct FieldInfo {
    std::string name;
    std::function<Value(const Component*)> get;  ///< component is null for class-wide fields
    // Empty for entries made by ClassBuilder::property, so test it before calling; an empty
    // std::function throws std::bad_function_call. For instance fields the component must really
    // be of the described class, since the closure casts without a check.
    std::function<bool(Component*, const Value&, const Resolver&)> set;
};

struct OpInfo {
    std::string name;
    // Number of parameters; call returns nothing unless it gets exactly this many arguments.
    std::size_t arity = 0;
    bool has_result = false;
    // True for operations added with class_op. Their closure ignores the component pointer, so it
    // may be null; the others dereference it.
    bool is_static = false;
    /// Calls the operation; nothing when the arguments do not convert.
    std::function<std::optional<Value>(Component*, std::span<const Value>, const Resolver&)> call;
};

/// Everything the engine and the console know of one component class.
struct ClassInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;        ///< in declaration order
    std::vector<FieldInfo> class_fields;  ///< class-wide fields
    std::vector<OpInfo> ops;
    std::function<Component*()> slot;  ///< the class-wide `Instance`, if the class has one
    std::function<void()> reset_class_state;
    /// Each copies one class-wide value (a class field, the slot, a value
    /// declared with `class_state`) and returns the call that puts it back.
    std::vector<std::function<std::function<void()>()>> save_class_state;
    bool has_update = false;

    const FieldInfo* field(std::string_view n) const;
    const FieldInfo* class_field(std::string_view n) const;
    /// Every operation of that name (overloads in declaration order).
    std::vector<const OpInfo*> find_ops(std::string_view n) const;
};

template <class T> class ClassBuilder;

/// The one registry of component classes, built once from each class's
/// `describe` and then read by scene loading, buttons, delayed calls and the console.
class Registry {
public:
    template <class T> Registry& add(std::string name);

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <class T> const ClassInfo& of() const {
        auto* c = find(std::type_index(typeid(T)));
        if (!c) missing(typeid(T).name());
        return *c;
    }
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }
    /// Puts every class-wide field back to its start value (a new run of the app).
    void reset_class_state() const;
    /// Copies every class-wide value; each call returned puts one back.
    std::vector<std::function<void()>> save_class_state() const;

private:
    [[noreturn]] static void missing(const char* type);
    // Owns the entries. Each sits in its own heap block, so the raw pointers in both maps, and
    // those kept by components, stay valid when this vector grows.
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    // The transparent comparator allows lookup by string_view without building a std::string.
    std::map<std::string, ClassInfo*, std::less<>> by_name_;
    std::unordered_map<std::type_index, ClassInfo*> by_type_;
};

namespace detail {
// Strips references and const so that an argument can be stored by value: a const std::string&
// parameter is held as a std::string while the call runs.
template <class A> using Arg = std::remove_cvref_t<A>;

template <class R, class... A, class F, std::size_t... I>
std::optional<Value> invoke_with(F&& f, std::span<const Value> args, const Resolver& r,
                                 std::index_sequence<I...>) {
    // The count must match exactly; default arguments of the C++ function are not applied, because
    // a function pointer does not carry them.
    if (args.size() != sizeof...(A)) return std::nullopt;
    std::tuple<Arg<A>...> conv{};
    // Converts left to right and stops at the first failure. For parameters (int, bool) and
    // arguments [1, 2], the first converts, the second does not, and f is never entered, so a
    // failed call has no side effects from the operation itself.
    bool ok = (FieldTraits<Arg<A>>::from_value(args[I], r, std::get<I>(conv)) && ...);
    if (!ok) return std::nullopt;
    if constexpr (std::is_void_v<R>) {
        f(std::get<I>(conv)...);
        // An empty Value inside the optional means the call ran without a result, which callers
        // must tell apart from nullopt, where it did not run.
        return Value{};
    } else {
        // The result is converted while conv is still alive, so an operation may return a
        // reference to one of its arguments.
        return FieldTraits<std::remove_cvref_t<R>>::to_value(f(std::get<I>(conv)...));
    }
}
}  // namespace detail

template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class M> ClassBuilder& field(std::string name, M T::*member) {
        info_.fields.push_back(
            FieldInfo{std::move(name),
                      [member](const Component* c) {
                          return FieldTraits<M>::to_value(static_cast<const T*>(c)->*member);
                      },
                      [member](Component* c, const Value& v, const Resolver& r) {
                          return FieldTraits<M>::from_value(v, r, static_cast<T*>(c)->*member);
                      }});
        return *this;
    }
    /// A read-only value computed by a const member function (a property).
    template <class R> ClassBuilder& property(std::string name, R (T::*getter)() const) {
        info_.fields.push_back(FieldInfo{std::move(name),
                                         [getter](const Component* c) {
                                             return FieldTraits<std::remove_cvref_t<R>>::to_value(
                                                 (static_cast<const T*>(c)->*getter)());
                                         },
                                         {}});
        return *this;
    }
    template <class M> ClassBuilder& class_field(std::string name, M* p) {
        info_.class_fields.push_back(FieldInfo{std::move(name),
                                               [p](const Component*) { return FieldTraits<M>::to_value(*p); },
                                               [p](Component*, const Value& v, const Resolver& r) {
                                                   return FieldTraits<M>::from_value(v, r, *p);
                                               }});
        return class_state(p);
    }
    ClassBuilder& slot(Slot<T>* s) {
        info_.slot = [s]() -> Component* { return s->get(); };
        return class_state(s);
    }
    /// Class-wide state that is neither a class field nor the slot (a bound
    /// service, a private pointer): kept per engine like them. Its start value
    /// is put back by `on_reset`.
    template <class M> ClassBuilder& class_state(M* p) {
        info_.save_class_state.push_back(
            [p] { return std::function<void()>([p, kept = *p] { *p = kept; }); });
        return *this;
    }
    template <class R, class... A> ClassBuilder& op(std::string name, R (T::*fn)(A...)) {
        add_op(std::move(name), sizeof...(A), !std::is_void_v<R>, false,
               [fn](Component* c, std::span<const Value> args, const Resolver& r) {
                   T* self = static_cast<T*>(c);
                   return detail::invoke_with<R, A...>(
                       [&](auto&&... a) -> decltype(auto) { return (self->*fn)(a...); }, args, r,
                       std::index_sequence_for<A...>{});
               });
        return *this;
    }
    template <class R, class... A> ClassBuilder& op(std::string name, R (T::*fn)(A...) const) {
        add_op(std::move(name), sizeof...(A), !std::is_void_v<R>, false,
               [fn](Component* c, std::span<const Value> args, const Resolver& r) {
                   const T* self = static_cast<const T*>(c);
                   return detail::invoke_with<R, A...>(
                       [&](auto&&... a) -> decltype(auto) { return (self->*fn)(a...); }, args, r,
                       std::index_sequence_for<A...>{});
               });
        return *this;
    }
    template <class R, class... A> ClassBuilder& class_op(std::string name, R (*fn)(A...)) {
        add_op(std::move(name), sizeof...(A), !std::is_void_v<R>, true,
               [fn](Component*, std::span<const Value> args, const Resolver& r) {
                   return detail::invoke_with<R, A...>(
                       [&](auto&&... a) -> decltype(auto) { return fn(a...); }, args, r,
                       std::index_sequence_for<A...>{});
               });
        return *this;
    }
    /// Puts class-wide state back to its start value when a new app run begins.
    ClassBuilder& on_reset(std::function<void()> f) {
        auto prev = std::move(info_.reset_class_state);
        info_.reset_class_state = [prev = std::move(prev), f = std::move(f)] {
            if (prev) prev();
            f();
        };
        return *this;
    }

private:
    template <class F> void add_op(std::string name, std::size_t arity, bool result, bool is_static, F f) {
        info_.ops.push_back(OpInfo{std::move(name), arity, result, is_static, std::move(f)});
    }
    // Held by reference, so a builder must not be kept beyond the describe call it was made for.
    ClassInfo& info_;
};

template <class T> Registry& Registry::add(std::string name) {
    BL_ASSERT(!by_name_.contains(name) && "a component class name registered twice");
    BL_ASSERT(!by_type_.contains(std::type_index(typeid(T))) && "a component class registered twice");
    auto info = std::make_unique<ClassInfo>();
    info->name = name;
    if constexpr (std::is_default_constructible_v<T>) {
        info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }
    // A class declares its own frame step exactly when &T::Update is not Component's.
    info->has_update = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    ClassBuilder<T> b(*info);
    T::describe(b);
    by_name_.emplace(name, info.get());
    by_type_.emplace(std::type_index(typeid(T)), info.get());
    classes_.push_back(std::move(info));
    return *this;
}

}  // namespace bl
