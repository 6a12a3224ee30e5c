#include <string>

#include "game/promo/ias_manager.h"
#include "scenes/scenes.h"

namespace scenes {

namespace {

// Banner views on the menu: the main set's screens down the right-hand edge,
// the backscreen set along the bottom (reference pixels of 1280 x 720).
constexpr int kMainViews = 3;
constexpr int kBackscreenViews = 3;
constexpr int kBannerLayer = 5;

void add_view(bl::SceneBuilder& b, const std::string& name, int banner, bool backscreen, bl::Vec2 anchor) {
    auto view = b.object(name);
    view.add("RawImage");
    view.add("Button").set("onClick", bl::on_click(name, "FncBtnPress"));
    view.add("IAS_Handler").set("bannerID", banner).set("backscreen_ad", backscreen);
    view.add("UiRect").set("anchor", anchor).set("size", bl::Vec2{240, 100}).set("layer", kBannerLayer);
}

}  // namespace

void add_menu_promo_objects(bl::SceneBuilder& b) {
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
    for (int i = 1; i <= kMainViews; ++i) {
        add_view(b, "IAS_MainBanner" + std::to_string(i), i, false,
                 bl::Vec2{0.9f, 0.22f + 0.2f * static_cast<float>(i - 1)});
    }
    for (int i = 1; i <= kBackscreenViews; ++i) {
        add_view(b, "IAS_BackscreenBanner" + std::to_string(i), i, true,
                 bl::Vec2{0.25f + 0.25f * static_cast<float>(i - 1), 0.9f});
    }
}

}  // namespace scenes
