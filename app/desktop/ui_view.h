#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/desktop/texture_cache.h"
#include "app/desktop/ui_layout.h"

struct ImDrawList;
struct ImFont;

namespace bl {
class SceneObject;
class Text;
class Button;
class Image;
class RawImage;
class UiRect;
class KeyShortcut;
class Keyboard;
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

/// Something the player can press, where the last picture drew it.
struct DrawnRect {
    std::string name;
    Box box;
};

/// The states a game button is drawn in.
enum class ButtonLook { normal, hovered, pressed, lit, off };
/// Draws the face of a game button over `b` (window pixels) at the UI's
/// `scale`: rounded, a lighter top half, a shadow below, the colour of its
/// state. Returns how far its label sinks (a pressed button goes down).
float draw_button_face(ImDrawList* dl, const Box& b, float scale, ButtonLook look);

/// Draws the game's on-screen UI with ImGui's draw lists and turns pointers
/// and keys into button clicks.
///
/// What is drawn: every active object with a bl::UiRect, and every active
/// descendant of one that carries a widget but no bl::UiRect of its own (it
/// shares the rect of its nearest ancestor that has one). Elements draw in
/// the order (layer, scene order), so a child lies over its parent. Where a
/// rect lies is place_rect's rule (ui_layout.h): fractions of the safe area
/// the front end gives (the window without its banner strips), a group's
/// members around their group, backdrops over the whole window; a size of 0
/// fits the content.
///
/// Widgets on one object, back to front:
///  - bl::RawImage: its texture stretched over the rect with its tint; no
///    texture and a visible tint fill the rect with the tint. With neither
///    (and no label or image beside it) the object is left out: it is not
///    drawn and takes no press, even with a button.
///  - bl::Image: a square rect is a ring filled clockwise from the top by
///    `fillAmount`; any other rect is filled from the left (from the bottom
///    when taller than wide) by `fillAmount`, in its colour.
///  - bl::Button: with a label (a bl::Text on the object) and no image it is a
///    game button, greyed while not interactable or dimmed (a dimmed one
///    still takes presses and the focus); without a label it draws
///    nothing of its own (it catches clicks, as over a loading screen).
///  - bl::Text: centred in the rect, white with a shadow, 26 px x fontScale
///    at the reference size, shrunk to fit the rect's width.
///
/// A pointer press goes to the topmost element under it that takes clicks
/// (a button, a visible image or raw image); texts let it through. A button
/// is clicked when the pointer is released over the button it went down on;
/// the click is delivered by deliver_clicks(), outside the drawing, since a
/// handler may load a scene. A button under a held pointer counts as held
/// (the on-screen pedals), and one whose bl::KeyShortcut key is held draws
/// as held.
///
/// The keyboard: a button is pressable when a press at its centre would
/// reach it (nothing that takes clicks lies over it). press_key() presses the
/// topmost pressable button whose shortcut answers a key; the focus moves
/// over the pressable buttons that are bound to a handler and interactable,
/// and shows as a ring. A focused button that leaves the picture hands the
/// focus to the nearest one of its screen (the same top object), if any.
class UiView {
public:
    UiView(const bl::Registry& registry, TextureCache& textures, const Gui& gui);

    /// Draws into ImGui's background list for a window of `width` x `height`
    /// units whose UI keeps to `area`. Objects in `hidden` (and their
    /// descendants) are left out. `keys` shows which shortcut keys are held.
    void draw(const std::vector<bl::SceneObject*>& objects, const std::vector<Pointer>& pointers, float width,
              float height, const Box& area, const bl::Keyboard& keys,
              const std::vector<const bl::SceneObject*>& hidden);
    /// Clicks the buttons released on (or pressed from the keyboard) since the
    /// last delivery, if they still live.
    void deliver_clicks();
    /// A button of that object name is held by a pointer this frame.
    bool held(std::string_view name) const;
    /// Some pointer is over an element that takes clicks.
    bool pointer_over_ui() const { return over_ui_; }
    /// The rect of the named object's last drawing (window units), false if it was not drawn.
    bool rect_of(std::string_view name, Box& out) const;
    /// Where the object's rect lies with the last drawing's window and area,
    /// drawn or not (a steering button the wheel replaces); false without a rect.
    bool place(const bl::SceneObject& object, Box& out);
    /// The scale of the reference screen in this frame.
    float scale() const { return scale_; }

    /// The buttons a player can press in the last picture.
    void pressable(std::vector<DrawnRect>& out) const;
    /// The boxes of everything the last picture drew but its backdrops and
    /// full-screen containers: where a notice of the front end's would clash.
    void occupied(std::vector<Box>& out) const;
    /// The last picture has a backdrop over the whole window that takes
    /// clicks: a panel or dialog holds the player's attention.
    bool modal() const { return modal_; }

    // --- Keyboard -------------------------------------------------------------
    /// Presses the topmost pressable button whose shortcut answers `code`;
    /// false when none does.
    bool press_key(int code);
    /// Moves the focus to the nearest focusable button in the direction
    /// (`dx`, `dy`: -1, 0 or 1); the first press of a key shows it.
    void move_focus(int dx, int dy);
    /// The next (or previous) focusable button in reading order, wrapping.
    void cycle_focus(bool forward);
    /// Presses the focused button; false when nothing has the focus.
    bool press_focus();
    void clear_focus();
    /// The focused button's object name, or empty.
    std::string focused() const;

private:
    struct Element {
        const bl::SceneObject* object;
        const bl::UiRect* rect;
        const bl::Text* text;
        bl::Button* button;
        const bl::Image* image;
        const bl::RawImage* raw;
        const bl::KeyShortcut* keys;
        int layer;
        std::size_t order;
        Box box;  // pixels
        bool pressable;
    };
    struct Target {
        std::weak_ptr<const void> life;
        bl::Button* button = nullptr;
        std::string name;
    };
    void collect(const std::vector<bl::SceneObject*>& objects,
                 const std::vector<const bl::SceneObject*>& hidden);
    void layout(Element& e);
    const bl::UiRect* rect_on(const bl::SceneObject& o) const;
    /// The placed box of `group`, an object with a rect smaller than the screen.
    Box group_box(const bl::SceneObject& group, const bl::UiRect& rect);
    /// The nearest ancestor of `o` whose rect makes a group, or null.
    const bl::SceneObject* group_of(const bl::SceneObject& o, const bl::UiRect*& rect) const;
    int hit(float x, float y) const;
    bool takes_clicks(const Element& e) const;
    bool focusable(const Element& e) const;
    int focus_index() const;
    void set_focus(int element);
    /// The focused button is gone from the picture: the nearest one of its screen takes the focus.
    void refocus();
    void queue_click(bl::Button* b);
    void draw_element(ImDrawList* dl, const Element& e, bool hovered, bool pressed, bool focus,
                      bool lit) const;
    void draw_text(ImDrawList* dl, const Element& e, const std::string& text, float alpha) const;

    const bl::ClassInfo* rect_cls_;
    const bl::ClassInfo* text_cls_;
    const bl::ClassInfo* button_cls_;
    const bl::ClassInfo* image_cls_;
    const bl::ClassInfo* raw_cls_;
    const bl::ClassInfo* keys_cls_;
    TextureCache& textures_;
    const Gui& gui_;
    std::vector<Element> elements_;
    std::vector<std::pair<const bl::SceneObject*, Box>> groups_;  // this picture's placed groups
    std::vector<std::pair<int, Target>> pressed_;                 // pointer id -> button it went down on
    std::vector<Target> clicks_;
    std::vector<std::string> held_;
    std::size_t held_count_ = 0;
    Target focus_;
    std::string focus_root_;  // the top object of the focused button's screen
    Box focus_box_;           // where the focus was last drawn
    bool over_ui_ = false;
    bool modal_ = false;
    Box window_{0, 0, kRefW, kRefH};
    Box area_{0, 0, kRefW, kRefH};
    float scale_ = 1;
};

}  // namespace desktop
