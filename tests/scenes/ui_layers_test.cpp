// One layer order in every scene: the HUD (and the showroom's own controls)
// under the notices, the notices under the panels, the panels under the
// dialogs, and the loading screens over all. A countdown drawn over the pause
// menu, or a notice over a dialog's buttons, breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "scenes/level_courses.h"
#include "scenes/scenes.h"
#include "tests/support/shipped_courses.h"

namespace {

int layer_of(const bl::ObjectData& o) {
    for (const auto& c : o.components)
        if (c.cls == "UiRect")
            for (const auto& [n, v] : c.fields)
                if (n == "layer")
                    if (const int* p = v.get_if<int>()) return *p;
    return INT_MIN;
}

bool under(const bl::SceneData& s, int i, const std::string& root) {
    for (; i >= 0; i = s.objects[static_cast<std::size_t>(i)].parent)
        if (s.objects[static_cast<std::size_t>(i)].name == root) return true;
    return false;
}

/// The lowest and highest layer of the rects of every object under the named roots.
struct Span {
    int lo = INT_MAX, hi = INT_MIN;
};
Span span(const bl::SceneData& s, const std::vector<std::string>& roots) {
    Span out;
    for (std::size_t i = 0; i < s.objects.size(); ++i) {
        const int l = layer_of(s.objects[i]);
        if (l == INT_MIN) continue;
        for (const std::string& r : roots)
            if (under(s, static_cast<int>(i), r)) {
                out.lo = std::min(out.lo, l);
                out.hi = std::max(out.hi, l);
            }
    }
    return out;
}

TEST(UiLayers, EachSceneDrawsItsGroupsInTheOneOrder) {
    struct Scene {
        bl::SceneData data;
        std::vector<std::vector<std::string>> back_to_front;
    };
    const Scene scenes[] = {
        {scenes::gameplay(scenes::LevelCourses{bl::test::shipped_courses()}),
         {{"HUD", "Controlls"},
          {"CountThree", "CountTwo", "CountOne", "CountGo", "OneChancePanel"},
          {"PauseMenu", "FailedMenu", "SuccessMenu", "PanelNotices"},
          {"LoadingScreen", "LoadingAdvert", "LoadingAdvertPanel"}}},
        {scenes::main_menu(),
         {{"CarSelect", "SettingsBtn", "MoreGames"},
          {"ModeSelect", "ModeGTLevels", "ModeMRLevels", "TotalScore", "CoinsLabel"},
          {"Settings", "quit", "ConsentDialog"},
          {"LoadingScreen", "loading_advert_panel"}}},
    };
    for (const Scene& sc : scenes) {
        for (std::size_t g = 0; g + 1 < sc.back_to_front.size(); ++g) {
            const Span lower = span(sc.data, sc.back_to_front[g]);
            const Span upper = span(sc.data, sc.back_to_front[g + 1]);
            ASSERT_NE(lower.hi, INT_MIN) << sc.data.name << " group " << g << " has no rects";
            ASSERT_NE(upper.lo, INT_MAX) << sc.data.name << " group " << g + 1 << " has no rects";
            EXPECT_LT(lower.hi, upper.lo)
                << sc.data.name << ": group " << g << " (up to layer " << lower.hi << ") reaches over group "
                << g + 1 << " (from layer " << upper.lo << ")";
        }
    }
}

}  // namespace
