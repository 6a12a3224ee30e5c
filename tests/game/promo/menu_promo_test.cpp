/*
 * Builds a scene from the menu's cross-promotion objects alone and checks that the manager has its
 * settings and that each banner view is wired to its own image and button. It then clicks one
 * banner and looks for the log line, which proves the path from button to handler by running it.
 */
#include <gtest/gtest.h>

#include "game/promo/ias_handler.h"
#include "platform/ui/ui_rect.h"
#include "scenes/scenes.h"
#include "tests/game/promo/promo_fixture.h"

namespace promo::test {
namespace {

TEST(MenuPromo, TheMenuCarriesTheManagerAndItsBannerViews) {
    TempDir dir;
    PromoApp app(dir.path());
    app.engine().register_scene("PromoOnly", [] {
        bl::SceneBuilder b("PromoOnly");
        auto showroom = b.object("Showroom");
        auto quit = b.object("Quit");
        scenes::add_menu_promo_objects(b, showroom, quit);
        return std::move(b).build();
    });
    app.app().start("PromoOnly");
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(app.engine().scene_errors().empty()) << app.engine().scene_errors().front();
    ASSERT_TRUE(IAS_Manager::Instance);
    EXPECT_EQ(app.manager().IAS_AdURL, "http://ads.brisklane.invalid/ad/1.json");
    EXPECT_EQ(app.manager().IAS_AdURL_Backscreen, "http://ads.brisklane.invalid/ad/1.json");
    EXPECT_TRUE(app.manager().isAd1);

    std::vector<std::pair<int, bool>> views;
    for (auto* o : app.engine().objects()) {
        auto* view = o->get_component<IAS_Handler>();
        if (!view) continue;
        views.emplace_back(view->bannerID, view->backscreen_ad);
        EXPECT_EQ(view->TextureIas, o->get_component<bl::RawImage>());
        auto* button = o->get_component<bl::Button>();
        ASSERT_TRUE(button && button->onClick);
        // The click target is stored as an object name, not a pointer. A wrong name would send the
        // click to another view.
        EXPECT_EQ(button->onClick->object, o->name()) << "each view handles its own button";
        EXPECT_EQ(button->onClick->op, "FncBtnPress");
        EXPECT_TRUE(o->get_component<bl::UiRect>());
    }
    // The comparison depends on order: the engine must list the main banners 1 to 3 first, then
    // the backscreen banners 1 to 3.
    EXPECT_EQ(views, (std::vector<std::pair<int, bool>>{
                         {1, false}, {2, false}, {3, false}, {1, true}, {2, true}, {3, true}}));
    app.frames(3);
    app.engine().find_any("IAS_MainBanner1")->get_component<bl::Button>()->click();
    EXPECT_TRUE(app.has_log("IAS_MainBanner1: I am clicked."));
}

}  // namespace
}  // namespace promo::test
