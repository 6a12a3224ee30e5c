// The UI objects every scene's data builds: placed rects, labels, buttons.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/engine/scene_data.h"
#include "platform/input/keyboard.h"

namespace scenes {

/// The UI's layers, back to front, one order for every scene: the HUD (and
/// the showroom's own controls) over the world, short notices over the HUD,
/// panels (pause, results, the mode choice) over notices, dialogs (settings,
/// the quit question, the consent dialog) over panels, the loading screens
/// over all of them. The front end draws full-screen advertisements over
/// everything, and keeps every layer out of the banner's strip.
namespace layer {
inline constexpr int hud = 10;
inline constexpr int notice = 20;
inline constexpr int panel = 30;
inline constexpr int dialog = 40;
inline constexpr int loading = 50;
}  // namespace layer

/// Rows of the level's HUD that no control uses, as fractions of the screen's
/// height, for its short notices (at most 70 reference pixels tall): give each
/// kind of notice its own row, and no two can cover each other. Between the
/// top bar (level, clock, pause) and the car, and between the car and the
/// driving controls.
inline constexpr float kNoticeRows[] = {0.19f, 0.30f, 0.68f};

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

/// Keys that press the button on `o` as a click would (key codes of
/// platform/input/keyboard.h): Escape goes back or closes, Return is the
/// default when nothing has the focus.
inline void keys(bl::SceneBuilder::Obj& o, std::initializer_list<int> codes) {
    bl::Value::List list;
    for (int c : codes) list.push_back(c);
    o.add("KeyShortcut").set("keys", std::move(list));
}

/// A backdrop over the whole screen under a panel or dialog, a child of it:
/// it dims the scene and takes the presses meant for what lies under it.
inline void backdrop(bl::SceneBuilder::Obj& parent, const std::string& name, int layer,
                     bl::Color color = {0.02f, 0.03f, 0.05f, 0.55f}) {
    auto o = parent.child(name);
    o.add("Image").set("color", color);
    place(o, 0.5f, 0.5f, 1280, 720, layer);
}

}  // namespace scenes
