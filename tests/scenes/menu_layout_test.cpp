// The menu's cross-promotion views take taps even while they show nothing, so
// none may lie over another button of the panel it shows with: a player's tap
// on that button would only reach the invisible view.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "scenes/scenes.h"

namespace {

// Checks the layout of the main menu on the plain scene data that `scenes::main_menu()` returns.
// The helpers find a component by its class and a field by its name, then turn anchor and size
// into pixel rectangles that the tests compare. Lookups by component or field answer a miss with
// null or a fallback, while lookups by object name throw. Each test builds its own scene, so their
// order does not matter.
struct Rect {
    float x0, y0, x1, y1;
    // Strict comparisons let neighbours share an edge: spans 0 to 100 and 100 to 200 do not
    // overlap.
    bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The result points into `o`, so it is valid only while the scene data lives and its components
// stay unchanged.
const bl::ComponentData* component(const bl::ObjectData& o, const std::string& cls) {
    for (const auto& c : o.components)
        if (c.cls == cls) return &c;
    return nullptr;
}

// `T` is deduced from `fallback` alone, and a value stored under the name with another type counts
// as missing.
template <class T> T field(const bl::ComponentData& c, const std::string& name, T fallback) {
    for (const auto& [n, v] : c.fields)
        if (n == name)
            if (const T* p = v.template get_if<T>()) return *p;
    return fallback;
}

/// In pixels of the 1280 x 720 reference screen.
Rect rect_of(const bl::ComponentData& ui) {
    // The anchor is a fraction of the whole screen and marks the centre: the default anchor with
    // size 200 x 100 gives x 540 to 740 and y 310 to 410.
    const bl::Vec2 a = field(ui, "anchor", bl::Vec2{0.5f, 0.5f});
    const bl::Vec2 s = field(ui, "size", bl::Vec2{0, 0});
    const float cx = a.x * 1280, cy = a.y * 720;
    return {cx - s.x / 2, cy - s.y / 2, cx + s.x / 2, cy + s.y / 2};
}

// A negative parent marks a root, so an object without a parent is its own root. The parent links
// must not form a cycle, or the climb never ends.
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
            // Skipping `k == v` matters if a view is a button too: it would overlap itself.
            if (k == v || !component(other, "Button") || !other_ui) continue;
            // Buttons under another root are not counted as showing together with this view.
            if (root_of(scene, static_cast<int>(k)) != panel) continue;
            EXPECT_FALSE(r.overlaps(rect_of(*other_ui))) << view.name << " covers " << other.name;
        }
    }
    // Without this count the test would pass if no view were found at all.
    EXPECT_EQ(views, 6);
}

// Returns a reference into `scene`, which must outlive it; with duplicate names the first one
// wins.
const bl::ObjectData& named(const bl::SceneData& scene, const std::string& name) {
    for (const bl::ObjectData& o : scene.objects)
        if (o.name == name) return o;
    throw std::runtime_error("no object " + name);
}

Rect rect_named(const bl::SceneData& scene, const std::string& name) {
    const auto* ui = component(named(scene, name), "UiRect");
    if (!ui) throw std::runtime_error(name + " has no rect");
    return rect_of(*ui);
}

// Edges may touch, so a rectangle lies inside itself.
bool inside(const Rect& in, const Rect& out) {
    return in.x0 >= out.x0 && in.y0 >= out.y0 && in.x1 <= out.x1 && in.y1 <= out.y1;
}

// A locked tile tells which level it keeps: its number and its padlock lie on
// it, the number above the padlock.
TEST(MenuLayout, EachLockShowsItsLevelsNumberOverAPadlock) {
    const bl::SceneData scene = scenes::main_menu();
    for (const std::string mode : {"GT", "MR"})
        for (int i = 0; i < 18; ++i) {
            const std::string lock = mode + "Lock_" + std::to_string(i);
            const Rect tile = rect_named(scene, lock);
            const Rect number = rect_named(scene, lock + "_Number");
            const Rect body = rect_named(scene, lock + "_Body");
            EXPECT_TRUE(inside(number, tile)) << lock;
            EXPECT_TRUE(inside(body, tile)) << lock;
            EXPECT_TRUE(inside(rect_named(scene, lock + "_Shackle"), tile)) << lock;
            EXPECT_LT(number.y0, body.y0) << lock;
            const auto* text = component(named(scene, lock + "_Number"), "Text");
            ASSERT_TRUE(text) << lock;
            // Lock indices start at 0 and the numbers at 2: `GTLock_0` reads "2" and `GTLock_17`
            // reads "19".
            EXPECT_EQ(field(*text, "text", std::string()), std::to_string(i + 2)) << lock;
        }
}

// One BACK at a time, always in one place: a level grid's own takes the mode
// choice's place while the grid shows, and hides it; going back brings it again.
TEST(MenuLayout, TheLevelGridsBackTakesTheModeChoicesPlace) {
    const bl::SceneData scene = scenes::main_menu();
    const Rect back = rect_named(scene, "ModeBackBtn");
    for (const std::string mode : {"GT", "MR"}) {
        const Rect grid_back = rect_named(scene, mode + "LevelsBack");
        // Exact float equality works here because equal anchors and sizes go through the same
        // arithmetic in `rect_of`.
        EXPECT_TRUE(grid_back.x0 == back.x0 && grid_back.y0 == back.y0 && grid_back.x1 == back.x1 &&
                    grid_back.y1 == back.y1)
            << mode;
        const auto* wiring = component(named(scene, "Mode" + mode + "Btn"), "MenuWiring");
        ASSERT_TRUE(wiring) << mode;
        // Only a `bl::Name` entry in a `hide` list counts; entries of other types are passed over,
        // and one match is enough.
        bool hides_back = false;
        for (const auto& [n, v] : wiring->fields)
            if (n == "hide")
                if (const auto* list = v.get_if<bl::Value::List>())
                    for (const bl::Value& e : *list)
                        if (const bl::Name* name = e.get_if<bl::Name>())
                            hides_back |= name->name == "ModeBackBtn";
        EXPECT_TRUE(hides_back) << "the mode button leaves the mode choice's BACK shown beside the grid's";
    }
}

}  // namespace
