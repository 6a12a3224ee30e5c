// The menu's cross-promotion views take taps even while they show nothing, so
// none may lie over another button of the panel it shows with: a player's tap
// on that button would only reach the invisible view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/scenes.h"

namespace {

struct Rect {
    float x0, y0, x1, y1;
    // Strict comparisons let neighbours share an edge: x ranges 0 to 100 and 100 to 200 do not
    // overlap, since 100 < 100 is false.
    bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

const bl::ComponentData* component(const bl::ObjectData& o, const std::string& cls) {
    for (const auto& c : o.components)
        if (c.cls == cls) return &c;
    return nullptr;
}

// The stored type must be exactly T as well as the name matching; a field held as another type is
// passed over and yields the fallback.
template <class T> T field(const bl::ComponentData& c, const std::string& name, T fallback) {
    for (const auto& [n, v] : c.fields)
        if (n == name)
            if (const T* p = v.template get_if<T>()) return *p;
    return fallback;
}

/// In pixels of the 1280 x 720 reference screen.
Rect rect_of(const bl::ComponentData& ui) {
    // The anchor is a fraction of the whole screen and marks the centre, with no regard to the
    // parent's rect. Anchor (0.5, 0.5) with size (200, 100) gives x 540 to 740 and y 310 to 410.
    const bl::Vec2 a = field(ui, "anchor", bl::Vec2{0.5f, 0.5f});
    const bl::Vec2 s = field(ui, "size", bl::Vec2{0, 0});
    const float cx = a.x * 1280, cy = a.y * 720;
    return {cx - s.x / 2, cy - s.y / 2, cx + s.x / 2, cy + s.y / 2};
}

// A negative parent marks a root, and a root passed in is returned as it is.
int root_of(const bl::SceneData& scene, int i) {
    while (scene.objects[static_cast<std::size_t>(i)].parent >= 0)
        i = scene.objects[static_cast<std::size_t>(i)].parent;
    return i;
}

TEST(MenuLayout, NoBannerViewLiesOverAnotherButtonOfItsPanel) {
    const bl::SceneData scene = scenes::main_menu();
    int views = 0;
    for (std::size_t v = 0; v < scene.objects.size(); ++v) {
        const bl::ObjectData& view = scene.objects[v];
        if (!component(view, "IAS_Handler")) continue;
        ++views;
        const auto* ui = component(view, "UiRect");
        ASSERT_TRUE(ui) << view.name;
        EXPECT_GE(view.parent, 0) << view.name << " should show and hide with a panel";
        const Rect r = rect_of(*ui);
        EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= 1280 && r.y1 <= 720)
            << view.name << " leaves the screen";
        const int panel = root_of(scene, static_cast<int>(v));
        for (std::size_t k = 0; k < scene.objects.size(); ++k) {
            const bl::ObjectData& other = scene.objects[k];
            const auto* other_ui = component(other, "UiRect");
            if (k == v || !component(other, "Button") || !other_ui) continue;
            // Buttons under another root belong to a different panel, so overlapping them is
            // allowed.
            if (root_of(scene, static_cast<int>(k)) != panel) continue;
            EXPECT_FALSE(r.overlaps(rect_of(*other_ui))) << view.name << " covers " << other.name;
        }
    }
    // Without this count the test would pass with nothing checked if no object carried the
    // component.
    EXPECT_EQ(views, 6);
}

}  // namespace
