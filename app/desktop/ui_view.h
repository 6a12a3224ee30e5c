#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/texture_cache.h"

struct ImDrawList;
struct ImFont;

namespace bl {
class SceneObject;
class Text;
class Button;
class Image;
class RawImage;
class UiRect;
class Registry;
struct ClassInfo;
}  // namespace bl

namespace desktop {

class Gui;

/// A pointer of the frame: the mouse or a finger, in window pixels.
struct Pointer {
    int id = 0;  ///< 0 the mouse; fingers from 1
    float x = 0, y = 0;
    bool down = false;      ///< held now
    bool pressed = false;   ///< went down in this frame
    bool released = false;  ///< went up in this frame
};

/// Draws the game's on-screen UI with ImGui's draw lists and turns pointers
/// into button clicks.
///
/// What is drawn: every active object with a bl::UiRect, and every active
/// descendant of one that carries a widget but no bl::UiRect of its own (it
/// shares the rect of its nearest ancestor that has one). Elements draw in
/// the order (layer, scene order), so a child lies over its parent. A rect's
/// anchor is the centre as a fraction of the window; its size is in pixels of
/// a 1280 x 720 screen, scaled by min(width / 1280, height / 720); a size of
/// 0 fits the content.
///
/// Widgets on one object, back to front:
///  - bl::RawImage: its texture stretched over the rect with its tint; no
///    texture and a visible tint fill the rect with the tint.
///  - bl::Image: a square rect is a ring filled clockwise from the top by
///    `fillAmount`; any other rect is filled from the left (from the bottom
///    when taller than wide) by `fillAmount`, in its colour.
///  - bl::Button: with a label (a bl::Text on the object) and no image it is a
///    game button, greyed while not interactable; without a label it draws
///    nothing of its own (it catches clicks, as over a loading screen).
///  - bl::Text: centred in the rect, white with a shadow, 26 px x fontScale
///    at the reference size, shrunk to fit the rect's width.
///
/// A pointer press goes to the topmost element under it that takes clicks
/// (a button, a visible image or raw image); texts let it through. A button
/// is clicked when the pointer is released over the button it went down on;
/// the click is delivered by deliver_clicks(), outside the drawing, since a
/// handler may load a scene. A button under a held pointer counts as held
/// (the on-screen pedals).
class UiView {
public:
    UiView(const bl::Registry& registry, TextureCache& textures, const Gui& gui);

    /// Draws into ImGui's background list for a screen of `width` x `height`
    /// window units. Objects in `hidden` (and their descendants) are left out.
    void draw(const std::vector<bl::SceneObject*>& objects, const std::vector<Pointer>& pointers, float width,
              float height, const std::vector<const bl::SceneObject*>& hidden);
    /// Clicks the buttons released on in the last draw, if they still live.
    void deliver_clicks();
    /// A button of that object name is held by a pointer this frame.
    bool held(std::string_view name) const;
    /// Some pointer is over an element that takes clicks.
    bool pointer_over_ui() const { return over_ui_; }
    /// The rect of the named object's last drawing (window units), false if it was not drawn.
    bool rect_of(std::string_view name, float& cx, float& cy, float& w, float& h) const;
    /// The scale of the reference screen in this frame.
    float scale() const { return scale_; }

private:
    struct Element {
        const bl::SceneObject* object;
        const bl::UiRect* rect;
        const bl::Text* text;
        bl::Button* button;
        const bl::Image* image;
        const bl::RawImage* raw;
        int layer;
        std::size_t order;
        float x0, y0, x1, y1;  // pixels
    };
    struct Target {
        std::weak_ptr<const void> life;
        bl::Button* button = nullptr;
        std::string name;
    };
    void collect(const std::vector<bl::SceneObject*>& objects,
                 const std::vector<const bl::SceneObject*>& hidden);
    void layout(Element& e) const;
    int hit(float x, float y) const;
    void draw_element(ImDrawList* dl, const Element& e, bool hovered, bool pressed) const;
    void draw_text(ImDrawList* dl, const Element& e, const std::string& text, float alpha) const;

    const bl::ClassInfo* rect_cls_;
    const bl::ClassInfo* text_cls_;
    const bl::ClassInfo* button_cls_;
    const bl::ClassInfo* image_cls_;
    const bl::ClassInfo* raw_cls_;
    TextureCache& textures_;
    const Gui& gui_;
    std::vector<Element> elements_;
    std::vector<std::pair<int, Target>> pressed_;  // pointer id -> button it went down on
    std::vector<Target> clicks_;
    std::vector<std::string> held_;
    std::size_t held_count_ = 0;
    bool over_ui_ = false;
    float width_ = 1280, height_ = 720, scale_ = 1;
};

}  // namespace desktop
