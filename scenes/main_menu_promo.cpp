#include <string>

#include "game/promo/ias_manager.h"
#include "scenes/scenes.h"
#include "scenes/ui_objects.h"

namespace scenes {

namespace {

// Banner views on the menu (reference pixels of 1280 x 720): the main set in
// the showroom's free corners, the backscreen set on the quit dialog that the
// back key opens. An invisible view still takes taps, so each lies where no
// other control of its panel does, and it is shown and hidden with its panel.
constexpr int kMainViews = 3;
constexpr int kBackscreenViews = 3;
constexpr bl::Vec2 kMainAnchors[kMainViews] = {{0.11f, 0.22f}, {0.11f, 0.75f}, {0.89f, 0.75f}};
constexpr int kShowroomBannerLayer = layer::hud;     // the showroom's own
constexpr int kQuitBannerLayer = layer::dialog + 2;  // the quit dialog's own

void add_view(bl::SceneBuilder::Obj& parent, const std::string& name, int banner, bool backscreen,
              bl::Vec2 anchor, int layer) {
    auto view = parent.child(name);
    view.add("RawImage");
    view.add("Button").set("onClick", bl::on_click(name, "FncBtnPress"));
    view.add("IAS_Handler").set("bannerID", banner).set("backscreen_ad", backscreen);
    place(view, anchor.x, anchor.y, 240, 100, layer);
}

}  // namespace

void add_menu_promo_objects(bl::SceneBuilder& b, bl::SceneBuilder::Obj showroom, bl::SceneBuilder::Obj quit) {
    b.object("IAS_Manager")
        .add("IAS_Manager")
        .set("BundleID", "com.Quillfen.Brisklane")
        .set("IAS_AdURL", IAS_Manager::kDefaultFeedURL)
        .set("IAS_AdURL_Backscreen", IAS_Manager::kDefaultFeedURL)
        .set("isAd1", true)
        .set("isAd2", true)
        .set("isAd3", true)
        .set("isAd4", true)
        .set("isAd5", true);
    for (int i = 1; i <= kMainViews; ++i)
        add_view(showroom, "IAS_MainBanner" + std::to_string(i), i, false, kMainAnchors[i - 1],
                 kShowroomBannerLayer);
    for (int i = 1; i <= kBackscreenViews; ++i)
        add_view(quit, "IAS_BackscreenBanner" + std::to_string(i), i, true,
                 bl::Vec2{0.25f * static_cast<float>(i), 0.85f}, kQuitBannerLayer);
}

}  // namespace scenes
