#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

namespace bl {

class SceneObject;
class Transform;
class Component;

/// A reference to a scene object by its name, as scene data writes it.
struct Name {
    std::string name;
    bool operator==(const Name&) const = default;
};
/// A bare word of the console (`smart`, `top-left`, `320x50`) that a field or
/// argument type may understand.
struct Word {
    std::string word;
    bool operator==(const Word&) const = default;
};
/// A value that is shown as the text it holds (an advertising object's state).
struct Shown {
    std::string text;
    bool operator==(const Shown&) const = default;
};
struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};
/// A button's bound handler: an operation of a component on a named object,
/// with an optional argument.
struct Binding;

/// The one dynamic value type of the reflection registry: what scene data sets,
/// what the console reads and passes, what operations return.
struct Value {
    using List = std::vector<Value>;
    std::variant<std::monostate, bool, int, float, double, std::string, Vec2, Vec3, Quat, Color, Name, Word,
                 Shown, SceneObject*, Transform*, Component*, Texture, AudioClip, List,
                 std::shared_ptr<const Binding>>
        v;

    Value() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, Value>) Value(T&& x) : v(std::forward<T>(x)) {}
    Value(const char* s) : v(std::string(s)) {}

    bool is_none() const { return std::holds_alternative<std::monostate>(v); }
    template <class T> const T* get_if() const { return std::get_if<T>(&v); }
    /// A number of either kind as a double, if this is one.
    bool number(double& out) const;
};

struct Binding {
    std::string object;  ///< name of the scene object that carries the handler
    std::string op;      ///< operation name in the registry
    Value::List args;    ///< zero or one argument, set per button
};

inline bool Value::number(double& out) const {
    if (auto p = std::get_if<int>(&v)) return out = *p, true;
    if (auto p = std::get_if<float>(&v)) return out = *p, true;
    if (auto p = std::get_if<double>(&v)) return out = *p, true;
    return false;
}

}  // namespace bl
