// The UI objects every scene's data builds: placed rects, labels, buttons.
#pragma once

#include <string>
#include <utility>

#include "platform/engine/scene_data.h"

namespace scenes {

/// Places a UI object: `x`, `y` its centre in 0..1 of the 1280 x 720
/// reference screen, `w` x `h` in that screen's pixels.
inline void place(bl::SceneBuilder::Obj& o, float x, float y, float w, float h, int layer, float font = 1) {
    o.add("UiRect")
        .set("anchor", bl::Vec2{x, y})
        .set("size", bl::Vec2{w, h})
        .set("fontScale", font)
        .set("layer", layer);
}

namespace detail {
inline bl::SceneBuilder::Obj label_on(bl::SceneBuilder::Obj o, const std::string& text, float x, float y,
                                      float w, float h, int layer, float font) {
    o.add("Text").set("text", text);
    place(o, x, y, w, h, layer, font);
    return o;
}
}  // namespace detail

/// A placed text, a child of `parent`.
inline bl::SceneBuilder::Obj label(bl::SceneBuilder::Obj& parent, const std::string& name,
                                   const std::string& text, float x, float y, float w, float h, int layer,
                                   float font = 1) {
    return detail::label_on(parent.child(name), text, x, y, w, h, layer, font);
}

/// A placed text at the top of the scene.
inline bl::SceneBuilder::Obj label(bl::SceneBuilder& b, const std::string& name, const std::string& text,
                                   float x, float y, float w, float h, int layer, float font = 1) {
    return detail::label_on(b.object(name), text, x, y, w, h, layer, font);
}

/// A placed button with a label, a child of `parent`. With `on_click` none it
/// is left unbound: what holds it reads it instead (the on-screen pedals).
inline bl::SceneBuilder::Obj button(bl::SceneBuilder::Obj& parent, const std::string& name,
                                    const std::string& text, bl::Value on_click, float x, float y, float w,
                                    float h, int layer) {
    auto o = parent.child(name);
    auto& btn = o.add("Button");
    if (!on_click.is_none()) btn.set("onClick", std::move(on_click));
    o.add("Text").set("text", text);
    place(o, x, y, w, h, layer);
    return o;
}

}  // namespace scenes
