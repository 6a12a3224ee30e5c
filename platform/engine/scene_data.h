#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/value.h"

namespace bl {

/// One component of a scene object as the scene editor would set it: the
/// class by name and field values by field name (references by object name).
struct ComponentData {
    std::string cls;
    std::vector<std::pair<std::string, Value>> fields;

    ComponentData& set(std::string field, Value v) {
        fields.emplace_back(std::move(field), std::move(v));
        return *this;
    }
};

struct ObjectData {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    int parent = -1;  ///< index into SceneData::objects, earlier than this one
    Vec3 position;    ///< local to the parent
    Quat rotation;    ///< local to the parent
    std::vector<ComponentData> components;
};

/// A scene as plain data: objects in scene order.
struct SceneData {
    std::string name;
    std::vector<ObjectData> objects;
};

/// Builds scene data with a little less noise: objects by index, fluent setters.
class SceneBuilder {
public:
    class Obj {
    public:
        Obj(SceneBuilder& b, int index) : b_(&b), i_(index) {}
        int index() const { return i_; }
        const std::string& name() const { return data().name; }
        Obj& tag(std::string t) {
            data().tag = std::move(t);
            return *this;
        }
        Obj& active(bool a) {
            data().active = a;
            return *this;
        }
        Obj& at(Vec3 p) {
            data().position = p;
            return *this;
        }
        Obj& rot(Quat q) {
            data().rotation = q;
            return *this;
        }
        /// Adds a component; set its fields on the returned data.
        ComponentData& add(std::string cls) {
            data().components.push_back(ComponentData{std::move(cls), {}});
            return data().components.back();
        }
        /// Adds a child object.
        Obj child(std::string name) { return b_->object(std::move(name), i_); }
        ObjectData& data() const { return b_->scene_.objects[static_cast<std::size_t>(i_)]; }

    private:
        SceneBuilder* b_;
        int i_;
    };

    explicit SceneBuilder(std::string scene_name) { scene_.name = std::move(scene_name); }
    Obj object(std::string name, int parent = -1) {
        ObjectData o;
        o.name = std::move(name);
        o.parent = parent;
        scene_.objects.push_back(std::move(o));
        return Obj(*this, static_cast<int>(scene_.objects.size()) - 1);
    }
    Obj object(std::string name, const Obj& parent) { return object(std::move(name), parent.index()); }
    /// The first object already added under `name`, to add children to it
    /// from another part of the scene's data; null when there is none.
    std::optional<Obj> existing(std::string_view name) {
        for (std::size_t i = 0; i < scene_.objects.size(); ++i)
            if (scene_.objects[i].name == name) return Obj(*this, static_cast<int>(i));
        return std::nullopt;
    }
    SceneData build() && { return std::move(scene_); }
    const SceneData& peek() const { return scene_; }

private:
    SceneData scene_;
};

/// A list of object names as a field value (arrays of references).
inline Value names(const std::vector<std::string>& ns) {
    Value::List l;
    l.reserve(ns.size());
    for (auto& n : ns) l.push_back(Name{n});
    return l;
}
inline Value ref(std::string n) { return Name{std::move(n)}; }
/// A button's handler: operation `op` of a component on the object `object`.
inline Value on_click(std::string object, std::string op, Value::List args = {}) {
    return std::make_shared<const Binding>(Binding{std::move(object), std::move(op), std::move(args)});
}

}  // namespace bl
