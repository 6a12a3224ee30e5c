#include "app/desktop/ui_view.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/desktop/gui.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace desktop {

namespace {
constexpr float kRefW = 1280, kRefH = 720;
constexpr float kTextPx = 26;
constexpr float kMinTarget = 48;  // reference pixels: the least a finger can hit
constexpr float kPi = 3.14159265f;

ImU32 rgba(float r, float g, float b, float a) {
    auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(c(r), c(g), c(b), c(a));
}
ImU32 rgba(const bl::Color& c, float alpha = 1) { return rgba(c.r, c.g, c.b, c.a * alpha); }

bool square(float w, float h) { return std::fabs(w - h) <= 0.02f * std::max(w, h); }
}  // namespace

UiView::UiView(const bl::Registry& registry, TextureCache& textures, const Gui& gui)
    : rect_cls_(&registry.of<bl::UiRect>()),
      text_cls_(&registry.of<bl::Text>()),
      button_cls_(&registry.of<bl::Button>()),
      image_cls_(&registry.of<bl::Image>()),
      raw_cls_(&registry.of<bl::RawImage>()),
      textures_(textures),
      gui_(gui) {
    elements_.reserve(256);
    held_.resize(8);
}

void UiView::collect(const std::vector<bl::SceneObject*>& objects,
                     const std::vector<const bl::SceneObject*>& hidden) {
    elements_.clear();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        bl::SceneObject* o = objects[i];
        Element e{o, nullptr, nullptr, nullptr, nullptr, nullptr, 0, i, 0, 0, 0, 0};
        for (auto& c : o->components()) {
            if (!c->alive()) continue;
            const bl::ClassInfo* ci = &c->class_info();
            if (ci == rect_cls_) e.rect = static_cast<const bl::UiRect*>(c.get());
            else if (ci == text_cls_ && !e.text) e.text = static_cast<const bl::Text*>(c.get());
            else if (ci == button_cls_ && !e.button) e.button = static_cast<bl::Button*>(c.get());
            else if (ci == image_cls_ && !e.image) e.image = static_cast<const bl::Image*>(c.get());
            else if (ci == raw_cls_ && !e.raw) e.raw = static_cast<const bl::RawImage*>(c.get());
        }
        if (!e.text && !e.button && !e.image && !e.raw) continue;  // a container draws nothing itself
        if (!o->active_in_hierarchy()) continue;
        bool own_rect = e.rect != nullptr;
        bool skip = false;
        for (const bl::SceneObject* p = o; p && !skip; p = p->parent()) {
            for (const bl::SceneObject* h : hidden) skip = skip || h == p;
            if (!own_rect && !e.rect && p != o) {
                for (auto& c : p->components())
                    if (c->alive() && &c->class_info() == rect_cls_)
                        e.rect = static_cast<const bl::UiRect*>(c.get());
            }
        }
        if (skip || !e.rect) continue;
        e.layer = e.rect->layer;
        layout(e);
        elements_.push_back(e);
    }
    std::stable_sort(elements_.begin(), elements_.end(), [](const Element& a, const Element& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
}

void UiView::layout(Element& e) const {
    // Scene data is trusted, but a NaN or a size of a billion pixels must not
    // reach the rasteriser: such a rect is pulled back to the screen's reach.
    auto sane = [](float v, float lo, float hi, float fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    const float cx = sane(e.rect->anchor.x, -4, 5, 0.5f) * width_,
                cy = sane(e.rect->anchor.y, -4, 5, 0.5f) * height_;
    float w = sane(e.rect->size.x, 0, 20000, 0) * scale_, h = sane(e.rect->size.y, 0, 20000, 0) * scale_;
    if (w <= 0 || h <= 0) {
        if (e.text && !e.button) {
            const float fs =
                std::isfinite(e.rect->fontScale) ? std::clamp(e.rect->fontScale, 0.1f, 40.0f) : 1.0f;
            float px = kTextPx * scale_ * fs;
            ImVec2 sz = gui_.font_for(px)->CalcTextSizeA(px, FLT_MAX, 0, e.text->text.c_str());
            w = sz.x + 8 * scale_;
            h = sz.y + 4 * scale_;
        } else if (e.button) {
            w = 240 * scale_;
            h = 64 * scale_;
        } else if (e.raw && e.raw->texture) {
            w = static_cast<float>(e.raw->texture->width) * scale_;
            h = static_cast<float>(e.raw->texture->height) * scale_;
        } else {
            w = 300 * scale_;
            h = 24 * scale_;
        }
    }
    e.x0 = cx - w / 2;
    e.x1 = cx + w / 2;
    e.y0 = cy - h / 2;
    e.y1 = cy + h / 2;
}

int UiView::hit(float x, float y) const {
    for (std::size_t k = elements_.size(); k-- > 0;) {
        const Element& e = elements_[k];
        bool takes = e.button || (e.image && e.image->color.a > 0.01f) || (e.raw && e.raw->color.a > 0.01f);
        if (!takes) continue;
        float x0 = e.x0, x1 = e.x1, y0 = e.y0, y1 = e.y1;
        if (e.button) {  // small buttons still get a finger-sized target
            float min = kMinTarget * scale_;
            if (x1 - x0 < min) x0 -= (min - (x1 - x0)) / 2, x1 = x0 + min;
            if (y1 - y0 < min) y0 -= (min - (y1 - y0)) / 2, y1 = y0 + min;
        }
        if (x >= x0 && x < x1 && y >= y0 && y < y1) return static_cast<int>(k);
    }
    return -1;
}

void UiView::draw(const std::vector<bl::SceneObject*>& objects, const std::vector<Pointer>& pointers,
                  float width, float height, const std::vector<const bl::SceneObject*>& hidden) {
    width_ = width > 1 ? width : 1;
    height_ = height > 1 ? height : 1;
    scale_ = std::min(width_ / kRefW, height_ / kRefH);
    collect(objects, hidden);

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
            if (it != pressed_.end()) pressed_.erase(it);
            if (b) pressed_.push_back({p.id, Target{b->life_token(), b, b->gameObject().name()}});
            it = std::find_if(pressed_.begin(), pressed_.end(), [&](auto& e) { return e.first == p.id; });
        }
        if (p.down && b) {
            if (held_count_ < held_.size()) held_[held_count_++] = b->gameObject().name();
            if (it != pressed_.end() && it->second.button == b && pressed_n < 8) pressed_el[pressed_n++] = h;
        }
        if (p.id == 0 && !p.down && b) hovered = h;
        if (p.released && it != pressed_.end()) {
            if (b && it->second.button == b && !it->second.life.expired()) clicks_.push_back(it->second);
            pressed_.erase(it);
        }
    }
    // A pointer that vanished (a window that lost focus) presses nothing any more.
    std::erase_if(pressed_, [&](auto& e) {
        return std::none_of(pointers.begin(), pointers.end(),
                            [&](const Pointer& p) { return p.id == e.first; });
    });

    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        int ki = static_cast<int>(k);
        bool is_pressed = std::find(pressed_el, pressed_el + pressed_n, ki) != pressed_el + pressed_n;
        draw_element(dl, elements_[k], ki == hovered, is_pressed);
    }
}

void UiView::deliver_clicks() {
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

bool UiView::rect_of(std::string_view name, float& cx, float& cy, float& w, float& h) const {
    for (const Element& e : elements_)
        if (e.object->name() == name) {
            cx = (e.x0 + e.x1) / 2;
            cy = (e.y0 + e.y1) / 2;
            w = e.x1 - e.x0;
            h = e.y1 - e.y0;
            return true;
        }
    return false;
}

void UiView::draw_element(ImDrawList* dl, const Element& e, bool hovered, bool pressed) const {
    const float w = e.x1 - e.x0, h = e.y1 - e.y0;
    const bool full = w >= width_ * 0.9f && h >= height_ * 0.9f;
    const float rounding = full ? 0 : std::min(10 * scale_, h * 0.5f);
    const ImVec2 p0{e.x0, e.y0}, p1{e.x1, e.y1};
    if (e.raw) {
        GLuint tex = textures_.get(e.raw->texture);
        if (tex) {
            dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), p0, p1,
                                {0, 0}, {1, 1}, rgba(e.raw->color), rounding);
        } else if (e.raw->color.a > 0.01f) {
            dl->AddRectFilled(p0, p1, rgba(e.raw->color), rounding);
        }
    }
    if (e.image && e.image->color.a > 0.001f) {
        const float fill =
            e.image->fillAmount >= 0 ? std::min(e.image->fillAmount, 1.0f) : 0.0f;  // NaN: empty
        const ImU32 col = rgba(e.image->color);
        if (square(w, h) && !full) {
            const float thick = 0.16f * w;
            const ImVec2 c{(e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2};
            const float r = w / 2 - thick / 2;
            dl->AddCircle(c, r, rgba(e.image->color, 0.22f), 48, thick);
            if (fill > 0.001f) {
                dl->PathArcTo(c, r, -kPi / 2, -kPi / 2 + 2 * kPi * fill,
                              std::max(8, static_cast<int>(48 * fill)));
                dl->PathStroke(col, 0, thick);
            }
        } else if (w >= h) {
            if (fill * w >= 0.5f)
                dl->AddRectFilled(p0, {e.x0 + w * fill, e.y1}, col, std::min(rounding, fill * w / 2));
        } else if (fill * h >= 0.5f) {
            dl->AddRectFilled({e.x0, e.y1 - h * fill}, p1, col, std::min(rounding, fill * h / 2));
        }
    }
    const bool labelled = e.button && e.text && !e.image && !e.raw;
    float alpha = 1;
    float dy = 0;
    if (labelled) {
        const bool on = e.button->interactable;
        const float lift = pressed ? 1 * scale_ : 4 * scale_;
        dy = pressed ? 2 * scale_ : 0;
        bl::Color base = !on       ? bl::Color{0.40f, 0.42f, 0.47f, 1}
                         : pressed ? bl::Color{0.86f, 0.44f, 0.04f, 1}
                         : hovered ? bl::Color{1.0f, 0.67f, 0.20f, 1}
                                   : bl::Color{0.97f, 0.57f, 0.09f, 1};
        dl->AddRectFilled({e.x0, e.y0 + lift}, {e.x1, e.y1 + lift}, rgba(0, 0, 0, 0.35f), rounding);
        dl->AddRectFilled({e.x0, e.y0 + dy}, {e.x1, e.y1 + dy}, rgba(base), rounding);
        dl->AddRectFilled({e.x0, e.y0 + dy}, {e.x1, e.y0 + dy + h * 0.48f}, rgba(1, 1, 1, on ? 0.14f : 0.06f),
                          rounding, ImDrawFlags_RoundCornersTop);
        dl->AddRect({e.x0, e.y0 + dy}, {e.x1, e.y1 + dy},
                    rgba(0.35f * base.r, 0.3f * base.g, 0.25f * base.b, 0.9f), rounding, 0,
                    std::max(1.0f, 2 * scale_));
        if (!on) alpha = 0.55f;
    } else if (e.button && (e.image || e.raw) && (hovered || pressed)) {
        dl->AddRect(p0, p1, rgba(1, 1, 1, pressed ? 0.7f : 0.4f), rounding, 0, std::max(1.0f, 3 * scale_));
    }
    if (e.text && !e.text->text.empty()) {
        Element moved = e;
        moved.y0 += dy;
        moved.y1 += dy;
        draw_text(dl, moved, e.text->text, alpha);
    }
}

void UiView::draw_text(ImDrawList* dl, const Element& e, const std::string& text, float alpha) const {
    const float w = e.x1 - e.x0, h = e.y1 - e.y0;
    const float fs = e.rect->fontScale;
    float px = kTextPx * scale_ * (std::isfinite(fs) ? std::clamp(fs, 0.1f, 40.0f) : 1.0f);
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
        if (k >= 0.8f || h < px * 2.2f || !words) {
            px *= std::max(0.5f, k);  // one line, a little smaller
        } else {
            // Several lines, each centred: shrink a little until they fit the height.
            for (float f = 0.9f; f >= 0.45f; f -= 0.05f) {
                float p = px * f;
                ImVec2 wsz = gui_.font_for(p)->CalcTextSizeA(p, FLT_MAX, avail, begin, end);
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
    const float scale = px / font->FontSize;
    // Where the line that starts at `p` ends, and where the next one starts.
    auto line_end = [&](const char* p) {
        const char* stop = wrap > 0 ? font->CalcWordWrapPositionA(scale, p, end, wrap) : end;
        if (const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            nl && nl < stop)
            stop = nl;
        return stop == p ? p + 1 : stop;
    };
    auto next_line = [&](const char* stop) {
        while (stop < end && (*stop == ' ' || *stop == '\n')) ++stop;
        return stop;
    };
    // Lay the lines out first to centre the block vertically.
    float block = 0;
    for (const char* p = begin; p < end; p = next_line(line_end(p))) block += px;
    float y = std::floor((e.y0 + e.y1 - block) / 2);
    for (const char* p = begin; p < end;) {
        const char* stop = line_end(p);
        const char* trimmed = stop;
        while (trimmed > p && trimmed[-1] == ' ') --trimmed;
        ImVec2 ls = font->CalcTextSizeA(px, FLT_MAX, 0, p, trimmed);
        const float x = std::floor((e.x0 + e.x1 - ls.x) / 2);
        dl->AddText(font, px, {x + off, y + off}, rgba(0, 0, 0, 0.55f * alpha), p, trimmed);
        dl->AddText(font, px, {x, y}, rgba(1, 1, 1, alpha), p, trimmed);
        y += px;
        p = next_line(stop);
    }
}

}  // namespace desktop
