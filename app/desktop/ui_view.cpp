/*
 * Turns the scene's UI objects into placed elements each frame, matches pointers and keyboard
 * focus against them and paints them through ImGui. draw() sets the window, area and scale first,
 * since layout depends on them, then rebuilds elements_ in paint order. Hit tests, focus moves,
 * shortcuts and the name queries read that list until the next draw(). Clicks are only queued, and
 * deliver_clicks() runs them later, once it has checked that the button still lives. Focus is kept
 * as a button with its life token rather than an index, because indices change with each rebuild.
 */
#include "app/desktop/ui_view.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/desktop/gui.h"
#include "platform/engine/engine.h"
#include "platform/input/keyboard.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace desktop {

namespace {
// The text height in reference pixels at a font scale of 1.
constexpr float kTextPx = 26;
constexpr float kMinTarget = 48;  // reference pixels: the least a finger can hit
constexpr float kPi = std::numbers::pi_v<float>;

ImU32 rgba(float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(c(r), c(g), c(b), c(a));
}
ImU32 rgba(const bl::Color& c, float alpha = 1) { return rgba(c.r, c.g, c.b, c.a * alpha); }

// Allows a difference of 2% of the longer side: 100 x 99 is square, 100 x 97 is not.
// draw_element() uses it to choose between a ring and a bar.
bool square(float w, float h) { return std::fabs(w - h) <= 0.02f * std::max(w, h); }

// Scene data is trusted, but a NaN or a size of a billion pixels must not
// reach the rasteriser: such a value is pulled back to the screen's reach.
float sane(float v, float lo, float hi, float fallback) {
    // An infinite value gets the fallback too, not the nearer limit.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
float font_scale(const bl::UiRect& r) {
    return std::isfinite(r.fontScale) ? std::clamp(r.fontScale, 0.1f, 40.0f) : 1.0f;
}
}  // namespace

// The class records are looked up once, so that collect() can tell a component's type by comparing
// pointers. Only the exact class matches.
UiView::UiView(const bl::Registry& registry, TextureCache& textures, const Gui& gui)
    : rect_cls_(&registry.of<bl::UiRect>()),
      text_cls_(&registry.of<bl::Text>()),
      button_cls_(&registry.of<bl::Button>()),
      image_cls_(&registry.of<bl::Image>()),
      raw_cls_(&registry.of<bl::RawImage>()),
      keys_cls_(&registry.of<bl::KeyShortcut>()),
      textures_(textures),
      gui_(gui) {
    elements_.reserve(256);
    groups_.reserve(32);
    // A fixed number of slots: draw() fills them from the front, counts them in held_count_ and
    // drops names beyond the eighth.
    held_.resize(8);
}

const bl::UiRect* UiView::rect_on(const bl::SceneObject& o) const {
    for (auto& c : o.components())
        if (c->alive() && &c->class_info() == rect_cls_) return static_cast<const bl::UiRect*>(c.get());
    return nullptr;
}

// The search begins at the parent, so an object is not its own group. Ancestors without a rect,
// without a size or as big as the reference screen are passed over. `rect` is written only when a
// group is found.
const bl::SceneObject* UiView::group_of(const bl::SceneObject& o, const bl::UiRect*& rect) const {
    for (const bl::SceneObject* p = o.parent(); p; p = p->parent()) {
        const bl::UiRect* r = rect_on(*p);
        if (!r) continue;
        const float w = sane(r->size.x, 0, 20000, 0), h = sane(r->size.y, 0, 20000, 0);
        if (w > 0 && h > 0 && !full_screen_size(w, h)) {
            rect = r;
            return p;
        }
    }
    return nullptr;
}

// Groups can nest, so the outer one is placed first, by recursion, and each result is kept in
// groups_ until the next collect(). Siblings on one card thus share a single computation. The
// outer box is held as a copy, since the recursion may grow groups_ and move its entries.
Box UiView::group_box(const bl::SceneObject& group, const bl::UiRect& rect) {
    for (const auto& [o, b] : groups_)
        if (o == &group) return b;
    const bl::UiRect* outer_rect = nullptr;
    const bl::SceneObject* outer = group_of(group, outer_rect);
    Box outer_box;
    if (outer) outer_box = group_box(*outer, *outer_rect);
    Box b = place_rect(window_, area_, sane(rect.anchor.x, -4, 5, 0.5f), sane(rect.anchor.y, -4, 5, 0.5f),
                       sane(rect.size.x, 0, 20000, 0), sane(rect.size.y, 0, 20000, 0),
                       outer ? &outer_box : nullptr, outer ? sane(outer_rect->anchor.x, -4, 5, 0.5f) : 0,
                       outer ? sane(outer_rect->anchor.y, -4, 5, 0.5f) : 0);
    groups_.emplace_back(&group, b);
    return b;
}

void UiView::collect(const std::vector<bl::SceneObject*>& objects,
                     const std::vector<const bl::SceneObject*>& hidden) {
    elements_.clear();
    groups_.clear();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        bl::SceneObject* o = objects[i];
        Element e{o, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, i, {}, false};
        for (auto& c : o->components()) {
            if (!c->alive()) continue;
            const bl::ClassInfo* ci = &c->class_info();
            if (ci == rect_cls_) e.rect = static_cast<const bl::UiRect*>(c.get());
            else if (ci == text_cls_ && !e.text) e.text = static_cast<const bl::Text*>(c.get());
            else if (ci == button_cls_ && !e.button) e.button = static_cast<bl::Button*>(c.get());
            else if (ci == image_cls_ && !e.image) e.image = static_cast<const bl::Image*>(c.get());
            else if (ci == raw_cls_ && !e.raw) e.raw = static_cast<const bl::RawImage*>(c.get());
            else if (ci == keys_cls_ && !e.keys) e.keys = static_cast<const bl::KeyShortcut*>(c.get());
        }
        if (!e.text && !e.button && !e.image && !e.raw) continue;  // a container draws nothing itself
        // A raw image with nothing to show yet (a promotion slot still empty)
        // is not there for the player: nothing drawn, pressed or focused.
        if (e.raw && !e.raw->texture && e.raw->color.a <= 0.01f && !e.text && !e.image) continue;
        if (!o->active_in_hierarchy()) continue;
        bool own_rect = e.rect != nullptr;
        bool skip = false;
        // One walk up to the root does two jobs: it finds out whether the object or any ancestor
        // is hidden, and it borrows the nearest ancestor's rect when the object has none of its
        // own.
        for (const bl::SceneObject* p = o; p && !skip; p = p->parent()) {
            for (const bl::SceneObject* h : hidden) skip = skip || h == p;
            if (!own_rect && !e.rect && p != o) e.rect = rect_on(*p);
        }
        if (skip || !e.rect) continue;
        e.layer = e.rect->layer;
        layout(e);
        elements_.push_back(e);
    }
    // After this, index order is paint order: lower layers first and, within a layer, scene order.
    // hit() depends on it when it searches from the back for the topmost element.
    std::stable_sort(elements_.begin(), elements_.end(), [](const Element& a, const Element& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    modal_ = false;
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        Element& e = elements_[k];
        // Something that takes clicks and covers the window, give or take 1%, shuts off what lies
        // beneath it.
        if (takes_clicks(e) && e.box.width() >= window_.width() * 0.99f &&
            e.box.height() >= window_.height() * 0.99f)
            modal_ = true;
        // A button is pressable when a hit at its centre finds the button itself, so one covered
        // there by a dialog or picture is out of reach for keys and focus as well. This needs the
        // full sorted list, hence the second pass.
        e.pressable = e.button && hit(e.box.cx(), e.box.cy()) == static_cast<int>(k);
    }
}

// Works in reference pixels up to place_rect(), which does the scaling. window_, area_ and scale_
// must already be set.
void UiView::layout(Element& e) {
    // The object that owns the rect: the element's own, or the ancestor it shares.
    const bl::SceneObject* owner = e.object;
    while (owner && rect_on(*owner) != e.rect) owner = owner->parent();
    if (!owner) owner = e.object;
    float w = sane(e.rect->size.x, 0, 20000, 0), h = sane(e.rect->size.y, 0, 20000, 0);
    if (w <= 0 || h <= 0) {
        // Sized by its content, in reference pixels.
        if (e.text && !e.button) {
            // The text is measured at its window size and divided back, because place_rect()
            // multiplies by the scale again. At scale 1.5, text 150 pixels wide gives 100 + 8 =
            // 108 reference pixels.
            float px = kTextPx * scale_ * font_scale(*e.rect);
            ImVec2 sz = gui_.font_for(px)->CalcTextSizeA(px, FLT_MAX, 0, e.text->text.c_str());
            w = sz.x / scale_ + 8;
            h = sz.y / scale_ + 4;
        } else if (e.button) {
            // A button without a size gets this default even if it has a label, as the text branch
            // above leaves buttons out.
            w = 240;
            h = 64;
        } else if (e.raw && e.raw->texture) {
            w = static_cast<float>(e.raw->texture->width);
            h = static_cast<float>(e.raw->texture->height);
        } else {
            w = 300;
            h = 24;
        }
    }
    const bl::UiRect* group_rect = nullptr;
    // Searched from the rect's owner, so a text that borrows its parent's rect is placed by the
    // same group as the parent.
    const bl::SceneObject* group = group_of(*owner, group_rect);
    Box gb;
    if (group) gb = group_box(*group, *group_rect);
    e.box =
        place_rect(window_, area_, sane(e.rect->anchor.x, -4, 5, 0.5f), sane(e.rect->anchor.y, -4, 5, 0.5f),
                   w, h, group ? &gb : nullptr, group ? sane(group_rect->anchor.x, -4, 5, 0.5f) : 0,
                   group ? sane(group_rect->anchor.y, -4, 5, 0.5f) : 0);
}

// Places an object that need not be among the drawn elements, using the window, area and scale of
// the last draw(). No component but the rect is passed on, so a rect without a size comes out as
// 300 x 24. `out` is left alone when the object has no rect.
bool UiView::place(const bl::SceneObject& object, Box& out) {
    const bl::UiRect* r = rect_on(object);
    if (!r) return false;
    Element e{&object, r, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, {}, false};
    layout(e);
    out = e.box;
    return true;
}

// Plain text lets a press through to what lies behind it. A visible image or raw image stops it,
// and a button does whatever its look.
bool UiView::takes_clicks(const Element& e) const {
    return e.button || (e.image && e.image->color.a > 0.01f) || (e.raw && e.raw->color.a > 0.01f);
}

// The first match from the top ends the search, so a picture over a button swallows the press. The
// index returned may therefore belong to an element without a button; -1 means nothing was hit.
int UiView::hit(float x, float y) const {
    for (std::size_t k = elements_.size(); k-- > 0;) {
        const Element& e = elements_[k];
        if (!takes_clicks(e)) continue;
        Box b = e.box;
        if (e.button) {  // small buttons still get a finger-sized target
            float min = kMinTarget * scale_;
            // The target grows evenly around the centre: at scale 1, a button from x 100 to 130 is
            // hit from 91 to 139. The drawn box stays as it is.
            if (b.width() < min) b.x0 -= (min - b.width()) / 2, b.x1 = b.x0 + min;
            if (b.height() < min) b.y0 -= (min - b.height()) / 2, b.y1 = b.y0 + min;
        }
        if (b.contains(x, y)) return static_cast<int>(k);
    }
    return -1;
}

void UiView::draw(const std::vector<bl::SceneObject*>& objects, const std::vector<Pointer>& pointers,
                  float width, float height, const Box& area, const bl::Keyboard& keys,
                  const std::vector<const bl::SceneObject*>& hidden) {
    // At least one pixel each way, so a minimised window still gives a box with area.
    window_ = {0, 0, width > 1 ? width : 1, height > 1 ? height : 1};
    area_ = area.empty() ? window_ : area;
    // Kept above zero because layout() divides by it.
    scale_ = std::max(ui_scale(area_), 0.01f);
    collect(objects, hidden);
    // The focused button may have gone or been covered since the last frame. This runs before
    // focus_box_ is updated below, so refocus() still knows where the button was.
    if (focus_.button && focus_index() < 0) refocus();

    over_ui_ = false;
    held_count_ = 0;
    int hovered = -1;
    int pressed_el[8];
    int pressed_n = 0;
    for (const Pointer& p : pointers) {
        int h = hit(p.x, p.y);
        if (h >= 0) over_ui_ = true;
        bl::Button* b = h >= 0 ? elements_[static_cast<std::size_t>(h)].button : nullptr;
        auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](auto& e) { return e.first == p.id; });
        if (p.pressed) {
            // A new press replaces what the same pointer pressed before. A press that misses all
            // buttons records nothing, so sliding onto a button afterwards cannot click it.
            if (it != pressed_.end()) pressed_.erase(it);
            if (b) pressed_.emplace_back(p.id, Target{b->life_token(), b, b->gameObject().name()});
            // The erase and the insertion may both invalidate `it`. Finding it anew also lets a
            // press and release within one frame count as a click.
            it = std::find_if(pressed_.begin(), pressed_.end(), [&](auto& e) { return e.first == p.id; });
        }
        if (p.down && b) {
            // Held follows where the pointer is now: a finger that slides from one button to
            // another holds the second. Looking pressed, on the next line, also requires that the
            // press began there.
            if (held_count_ < held_.size()) held_[held_count_++] = b->gameObject().name();
            if (it != pressed_.end() && it->second.button == b && pressed_n < 8) pressed_el[pressed_n++] = h;
        }
        // Only pointer 0, while it is up, can hover.
        if (p.id == 0 && !p.down && b) hovered = h;
        if (p.released && it != pressed_.end()) {
            // A click needs the release over the button where the press began; sliding off before
            // letting go cancels it.
            if (b && it->second.button == b && !it->second.life.expired()) clicks_.push_back(it->second);
            pressed_.erase(it);
        }
    }
    // A pointer that vanished (a window that lost focus) presses nothing any more.
    std::erase_if(pressed_, [&](auto& e) {
        return std::none_of(pointers.begin(), pointers.end(),
                            [&](const Pointer& p) { return p.id == e.first; });
    });

    const int focus = focus_index();
    // Remembered each frame, so that refocus() can measure from here if the button disappears.
    if (focus >= 0) focus_box_ = elements_[static_cast<std::size_t>(focus)].box;
    // The background list is drawn behind all ImGui windows.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        const Element& e = elements_[k];
        int ki = static_cast<int>(k);
        const bool by_pointer = std::find(pressed_el, pressed_el + pressed_n, ki) != pressed_el + pressed_n;
        bool by_key = false;
        // A shortcut held down gives its button the lit look, which in draw_element() wins over
        // the pressed one.
        if (e.keys && e.keys->alive())
            for (int code : e.keys->keys) by_key = by_key || keys.held(code);
        draw_element(dl, e, ki == hovered, by_pointer || by_key, ki == focus, by_key);
    }
}

void UiView::queue_click(bl::Button* b) {
    clicks_.push_back(Target{b->life_token(), b, b->gameObject().name()});
}

void UiView::deliver_clicks() {
    // The queue is emptied before the first click runs, so a handler may queue clicks of its own;
    // those wait for the next call. The life check is made just before each click, because an
    // earlier one may have destroyed a later one's button.
    auto clicks = std::move(clicks_);
    clicks_.clear();
    for (auto& c : clicks)
        if (!c.life.expired()) c.button->click();
}

bool UiView::held(std::string_view name) const {
    for (std::size_t i = 0; i < held_count_; ++i)
        if (held_[i] == name) return true;
    return false;
}

// With several elements of one name, the lowest in paint order is returned. `out` is untouched
// when none matches.
bool UiView::rect_of(std::string_view name, Box& out) const {
    for (const Element& e : elements_)
        if (e.object->name() == name) {
            out = e.box;
            return true;
        }
    return false;
}

void UiView::pressable(std::vector<DrawnRect>& out) const {
    for (const Element& e : elements_)
        if (e.pressable) out.push_back({e.object->name(), e.box});
}

// Appends the boxes of what the player can see, leaving out backdrops that cover 99% of the window
// both ways. A raw image with a texture counts even when its colour is transparent.
void UiView::occupied(std::vector<Box>& out) const {
    for (const Element& e : elements_) {
        if (e.box.width() >= window_.width() * 0.99f && e.box.height() >= window_.height() * 0.99f) continue;
        const bool shows = e.button || (e.text && !e.text->text.empty()) ||
                           (e.image && e.image->color.a > 0.01f) ||
                           (e.raw && (e.raw->texture || e.raw->color.a > 0.01f));
        if (shows) out.push_back(e.box);
    }
}

// Stricter than pressable: the button must also be interactable and have something to run.
bool UiView::focusable(const Element& e) const {
    return e.pressable && e.button->interactable && e.button->onClick;
}

int UiView::focus_index() const {
    // The life token is tested before the pointer is compared, since a new button could sit at a
    // destroyed one's address.
    if (!focus_.button || focus_.life.expired()) return -1;
    for (std::size_t k = 0; k < elements_.size(); ++k)
        if (elements_[k].button == focus_.button && focusable(elements_[k])) return static_cast<int>(k);
    return -1;
}

namespace {
const bl::SceneObject& root_of(const bl::SceneObject& o) {
    const bl::SceneObject* r = &o;
    while (r->parent()) r = r->parent();
    return *r;
}
}  // namespace

// `k` must be the index of an element with a button; the callers here pass only focusable ones.
// The root's name and the box are stored for refocus().
void UiView::set_focus(int k) {
    const Element& e = elements_[static_cast<std::size_t>(k)];
    bl::Button* b = e.button;
    focus_ = Target{b->life_token(), b, b->gameObject().name()};
    focus_root_ = root_of(*e.object).name();
    focus_box_ = e.box;
}

void UiView::refocus() {
    // A step button that hid itself (the last step taken), or BUY that gave
    // way to SELECT: the focus stays on the same screen, on the button
    // nearest to where it was. A screen that went takes the focus with it,
    // and so does a scene that went (its buttons with it).
    if (focus_.life.expired()) {
        clear_focus();
        return;
    }
    int best = -1;
    float best_d = FLT_MAX;
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        const Element& e = elements_[k];
        if (!focusable(e) || root_of(*e.object).name() != focus_root_) continue;
        // Its own row first: a step back beside it rather than the row below.
        const float dx = e.box.cx() - focus_box_.cx(), dy = 3 * (e.box.cy() - focus_box_.cy());
        // Vertical distance counts threefold: a button 100 to the side scores 10000, one 40 below
        // scores 120 * 120 = 14400, so the one beside it wins.
        if (dx * dx + dy * dy < best_d) {
            best_d = dx * dx + dy * dy;
            best = static_cast<int>(k);
        }
    }
    if (best >= 0) set_focus(best);
    else clear_focus();
}

void UiView::clear_focus() {
    focus_ = Target{};
    focus_root_.clear();
}

// Empty while the focused button is hidden or covered, even though focus_ still holds it.
std::string UiView::focused() const { return focus_index() >= 0 ? focus_.name : std::string(); }

// Tries the topmost element first and takes one button per key press. Buttons covered by a dialog
// are not pressable, so their shortcuts are dead while it is up. The click is queued, not run.
bool UiView::press_key(int code) {
    for (std::size_t k = elements_.size(); k-- > 0;) {
        const Element& e = elements_[k];
        if (!e.pressable || !e.keys || !e.keys->alive() || !e.keys->answers(code)) continue;
        if (!e.button->interactable || !e.button->onClick) continue;
        queue_click(e.button);
        return true;
    }
    return false;
}

void UiView::cycle_focus(bool forward) {
    // Reading order: rows of about a button's height, left to right in each.
    const float row = 48 * scale_;
    // Sorted by row, then by centre x. At scale 1, centres at y 100 and 110 give 2.08 and 2.29,
    // both row 2, while 130 gives 2.71 and falls in row 3.
    std::vector<std::pair<std::pair<long, float>, int>> order;
    for (std::size_t k = 0; k < elements_.size(); ++k)
        if (focusable(elements_[k]))
            order.push_back(
                {{std::lround(elements_[k].box.cy() / row), elements_[k].box.cx()}, static_cast<int>(k)});
    if (order.empty()) return;
    std::sort(order.begin(), order.end());
    const int f = focus_index();
    std::size_t at = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].second == f) at = i;
    std::size_t next = 0;
    // Without a focus, going forward starts at the first button and going back at the last;
    // otherwise the order wraps at both ends. Adding the size before subtracting one keeps the
    // unsigned sum from going below zero.
    if (f < 0) next = forward ? 0 : order.size() - 1;
    else if (forward) next = (at + 1) % order.size();
    else next = (at + order.size() - 1) % order.size();
    set_focus(order[next].second);
}

// `dx` decides when both are set. Unlike cycle_focus() there is no wrapping: with no button that
// way, the focus stays.
void UiView::move_focus(int dx, int dy) {
    const int f = focus_index();
    if (f < 0) {
        cycle_focus(true);
        return;
    }
    const Box& from = elements_[static_cast<std::size_t>(f)].box;
    int best = -1;
    float best_score = FLT_MAX;
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        if (static_cast<int>(k) == f || !focusable(elements_[k])) continue;
        const Box& to = elements_[k].box;
        // Along the asked direction, and how far off its line.
        const float along = dx != 0 ? (to.cx() - from.cx()) * static_cast<float>(dx)
                                    : (to.cy() - from.cy()) * static_cast<float>(dy);
        const float across = dx != 0 ? std::fabs(to.cy() - from.cy()) : std::fabs(to.cx() - from.cx());
        // Leaves out buttons behind, and those level with the current one along the asked
        // direction.
        if (along <= 1) continue;
        // Straying off the line costs double: a button 100 straight ahead scores 100, one 60 ahead
        // and 30 aside scores 120 and loses.
        const float score = along + 2 * across;
        if (score < best_score) {
            best_score = score;
            best = static_cast<int>(k);
        }
    }
    if (best >= 0) set_focus(best);
}

bool UiView::press_focus() {
    const int f = focus_index();
    if (f < 0) return false;
    queue_click(elements_[static_cast<std::size_t>(f)].button);
    return true;
}

// Returns how far the face was moved down, so that the caller can move the label with it.
float draw_button_face(ImDrawList* dl, const Box& b, float scale, ButtonLook look) {
    const float h = b.height();
    const float rounding = std::min(10 * scale, h * 0.5f);
    const bool pressed = look == ButtonLook::pressed;
    const float lift = pressed ? 1 * scale : 4 * scale;
    const float dy = pressed ? 2 * scale : 0;
    // A button held by its key lights up, so the player learns which key it is.
    const bl::Color base = look == ButtonLook::off       ? bl::Color{0.40f, 0.42f, 0.47f, 1}
                           : look == ButtonLook::lit     ? bl::Color{1.0f, 0.86f, 0.36f, 1}
                           : pressed                     ? bl::Color{0.86f, 0.44f, 0.04f, 1}
                           : look == ButtonLook::hovered ? bl::Color{1.0f, 0.67f, 0.20f, 1}
                                                         : bl::Color{0.97f, 0.57f, 0.09f, 1};
    // Each pixel drawn once where it can be (a software rasteriser pays
    // for every layer): the shadow only below the button, where it shows,
    // and the lighter top half in its own colour rather than laid over.
    const float top = b.y0 + dy, bottom = b.y1 + dy, middle = top + h * 0.48f;
    // The shadow begins one corner radius above the face's bottom, to show behind the rounded
    // corners. At scale 1, a 64-high button at y 0 has its shadow from 54 to 68.
    dl->AddRectFilled({b.x0, std::max(b.y0 + lift, bottom - rounding)}, {b.x1, b.y1 + lift},
                      rgba(0, 0, 0, 0.35f), rounding, ImDrawFlags_RoundCornersBottom);
    // The share of the way to white for the top half: 0.57 becomes 0.57 + 0.43 * 0.14 = 0.63. A
    // disabled button shines less.
    const float shine = look != ButtonLook::off ? 0.14f : 0.06f;
    const bl::Color light{base.r + (1 - base.r) * shine, base.g + (1 - base.g) * shine,
                          base.b + (1 - base.b) * shine, 1};
    dl->AddRectFilled({b.x0, top}, {b.x1, middle}, rgba(light), rounding, ImDrawFlags_RoundCornersTop);
    dl->AddRectFilled({b.x0, middle}, {b.x1, bottom}, rgba(base), rounding, ImDrawFlags_RoundCornersBottom);
    dl->AddRect({b.x0, b.y0 + dy}, {b.x1, b.y1 + dy},
                rgba(0.35f * base.r, 0.3f * base.g, 0.25f * base.b, 0.9f), rounding, 0,
                std::max(1.0f, 2 * scale));
    return dy;
}

// Paints from back to front: raw image, image, button face or outline, focus ring, text.
void UiView::draw_element(ImDrawList* dl, const Element& e, bool hovered, bool pressed, bool focus,
                          bool lit) const {
    const float w = e.box.width(), h = e.box.height();
    const bool full = w >= window_.width() * 0.9f && h >= window_.height() * 0.9f;
    const float rounding = full ? 0 : std::min(10 * scale_, h * 0.5f);
    const ImVec2 p0{e.box.x0, e.box.y0}, p1{e.box.x1, e.box.y1};
    if (focus) hovered = true;
    if (e.raw) {
        // No texture gives 0, and the raw image is then a plain box of its colour.
        GLuint tex = textures_.get(e.raw->texture);
        if (tex) {
            dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), p0, p1,
                                {0, 0}, {1, 1}, rgba(e.raw->color), rounding);
        } else if (e.raw->color.a > 0.01f) {
            dl->AddRectFilled(p0, p1, rgba(e.raw->color), rounding);
        }
    }
    if (e.image && e.image->color.a > 0.001f) {
        // A negative amount fails the comparison as NaN does, and also gives empty.
        const float fill =
            e.image->fillAmount >= 0 ? std::min(e.image->fillAmount, 1.0f) : 0.0f;  // NaN: empty
        const ImU32 col = rgba(e.image->color);
        if (square(w, h) && !full) {
            // A square image is a progress ring. The radius runs along the middle of the stroke,
            // so the outer edge meets the box: at width 100 the stroke is 16 and the radius 42,
            // and 42 + 8 = 50.
            const float thick = 0.16f * w;
            const ImVec2 c{e.box.cx(), e.box.cy()};
            const float r = w / 2 - thick / 2;
            dl->AddCircle(c, r, rgba(e.image->color, 0.22f), 48, thick);
            if (fill > 0.001f) {
                // Starts at the top and runs clockwise, as y points down: a fill of 0.25 ends at
                // the right.
                dl->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * fill,
                              std::max(8, static_cast<int>(48 * fill)));
                dl->PathStroke(col, 0, thick);
            }
        } else if (w >= h) {
            // A bar under half a pixel is skipped. The rounding is held to half the filled width,
            // so a short bar keeps its shape.
            if (fill * w >= 0.5f)
                dl->AddRectFilled(p0, {e.box.x0 + w * fill, e.box.y1}, col, std::min(rounding, fill * w / 2));
        } else if (fill * h >= 0.5f) {
            // An image taller than wide fills from the bottom up.
            dl->AddRectFilled({e.box.x0, e.box.y1 - h * fill}, p1, col, std::min(rounding, fill * h / 2));
        }
    }
    // A face is drawn only for a button with text and no picture; a picture serves as its own face
    // and gets just an outline when hovered or pressed.
    const bool labelled = e.button && e.text && !e.image && !e.raw;
    float alpha = 1;
    float dy = 0;
    if (labelled) {
        const bool on = e.button->interactable && !e.button->dimmed;
        const ButtonLook look = !on       ? ButtonLook::off
                                : lit     ? ButtonLook::lit
                                : pressed ? ButtonLook::pressed
                                : hovered ? ButtonLook::hovered
                                          : ButtonLook::normal;
        dy = draw_button_face(dl, e.box, scale_, look);
        if (!on) alpha = 0.55f;
    } else if (e.button && (e.image || e.raw) && (hovered || pressed)) {
        dl->AddRect(p0, p1, rgba(1, 1, 1, pressed ? 0.7f : 0.4f), rounding, 0, std::max(1.0f, 3 * scale_));
    }
    if (focus) {
        // The keyboard's focus: a bright ring just outside the button.
        const float gap = 4 * scale_;
        dl->AddRect({p0.x - gap, p0.y - gap}, {p1.x + gap, p1.y + gap}, rgba(1, 1, 1, 0.95f), rounding + gap,
                    0, std::max(2.0f, 3 * scale_));
    }
    if (e.text && !e.text->text.empty()) {
        // The label moves on a copy, since the element's own box must stay where hit tests expect
        // it.
        Element moved = e;
        moved.box.y0 += dy;
        moved.box.y1 += dy;
        draw_text(dl, moved, e.text->text, alpha);
    }
}

void UiView::draw_text(ImDrawList* dl, const Element& e, const std::string& text, float alpha) const {
    const float w = e.box.width(), h = e.box.height();
    float px = kTextPx * scale_ * font_scale(*e.rect);
    // A big button gets a big label (a lone arrow on a square button, say).
    if (e.button && scale_ > 0) px *= std::clamp(h / scale_ / 64.0f, 1.0f, 2.1f);
    const float pad = e.button ? h * 0.12f : 2 * scale_;
    const float avail = std::max(1.0f, w - 2 * pad);
    ImFont* font = gui_.font_for(px);
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    ImVec2 sz = font->CalcTextSizeA(px, FLT_MAX, 0, begin, end);
    float wrap = 0;  // no wrapping
    if (sz.x > avail) {
        const float k = avail / sz.x;
        // Only texts of several words wrap; a button's label or a lone word shrinks.
        const bool words = !e.button && text.find(' ') != std::string::npos;
        // Shrinking to one line is preferred when it costs a fifth at most, or when the box is too
        // low for about two lines.
        if (k >= 0.8f || h < px * 2.2f || !words) {
            px *= std::max(0.5f, k);  // one line, a little smaller
        } else {
            // Several lines, each centred: shrink a little until they fit the height.
            for (float f = 0.9f; f >= 0.45f; f -= 0.05f) {
                float p = px * f;
                ImVec2 wsz = gui_.font_for(p)->CalcTextSizeA(p, FLT_MAX, avail, begin, end);
                // Takes the first size whose wrapped lines fit. Below one half the size is
                // accepted even if they do not, so the loop ends with a choice.
                if (wsz.y <= h || f < 0.5f) {
                    px = p;
                    break;
                }
            }
            wrap = avail;
        }
        font = gui_.font_for(px);
    }
    const float off = std::max(1.0f, px * 0.06f);
    // ImGui's wrap function wants the size as a factor of the font's own.
    const float scale = px / font->FontSize;
    // Where the line that starts at `p` ends, and where the next one starts.
    auto line_end = [&](const char* p) {
        // Without wrapping a line runs to the end of the text, unless a newline comes first.
        const char* stop = wrap > 0 ? font->CalcWordWrapPositionA(scale, p, end, wrap) : end;
        if (const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            nl && nl < stop)
            stop = nl;
        // A line takes at least one character. Otherwise a width too small for a single glyph
        // would keep both loops below on the same spot.
        return stop == p ? p + 1 : stop;
    };
    // Skips the spaces and newlines between lines, so a run of newlines makes one break and no
    // blank line.
    auto next_line = [&](const char* stop) {
        while (stop < end && (*stop == ' ' || *stop == '\n')) ++stop;
        return stop;
    };
    // Lay the lines out first to centre the block vertically.
    float block = 0;
    // Walks the text with the same two helpers as the drawing loop, so the height matches the
    // lines drawn.
    for (const char* p = begin; p < end; p = next_line(line_end(p))) block += px;
    float y = std::floor((e.box.y0 + e.box.y1 - block) / 2);
    for (const char* p = begin; p < end;) {
        const char* stop = line_end(p);
        // Trailing spaces are cut before measuring, or the line would sit left of centre.
        const char* trimmed = stop;
        while (trimmed > p && trimmed[-1] == ' ') --trimmed;
        ImVec2 ls = font->CalcTextSizeA(px, FLT_MAX, 0, p, trimmed);
        const float x = std::floor((e.box.x0 + e.box.x1 - ls.x) / 2);
        // The dark copy goes first, a little down and to the right, to lie under the white text as
        // its shadow.
        dl->AddText(font, px, {x + off, y + off}, rgba(0, 0, 0, 0.55f * alpha), p, trimmed);
        dl->AddText(font, px, {x, y}, rgba(1, 1, 1, alpha), p, trimmed);
        y += px;
        p = next_line(stop);
    }
}

}  // namespace desktop
