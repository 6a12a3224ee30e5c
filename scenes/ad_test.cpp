// A developer scene: an ad manager and a panel whose buttons call it directly.
#include <string>

#include "scenes/scenes.h"
#include "scenes/ui_objects.h"

namespace scenes {

void add_ad_manager(bl::SceneBuilder& b, bool test_ads);

namespace {

constexpr bl::Color kBackdrop{0.08f, 0.09f, 0.12f, 1};

constexpr int kLayer = layer::hud;

}  // namespace

bl::SceneData ad_test() {
    bl::SceneBuilder b("AdTest");
    // The developer panel asks for the published test advertisements.
    add_ad_manager(b, true);

    auto panel = b.object("AdTestPanel");
    place(panel, 0.5f, 0.5f, 1280, 720, kLayer);
    panel.add("Image").set("color", kBackdrop);
    panel.add("AdmobTestCall").set("sceneToLoad", "MainMenu");
    label(panel, "AdTestTitle", "ADVERTISING TEST PANEL", 0.5f, 0.08f, 700, 60, kLayer, 1.3f);

    struct Entry {
        const char* object;
        const char* text;
        const char* op;
    };
    const Entry buttons[] = {
        {"LoadInterstitialButton", "LOAD INTERSTITIAL", "LoadInterstitial"},
        {"ShowInterstitialButton", "SHOW INTERSTITIAL", "ShowInterstitial"},
        {"LoadBannerButton", "LOAD BANNER", "LoadBanner"},
        {"ShowBannerButton", "SHOW BANNER", "ShowBanner"},
        {"HideBannerButton", "HIDE BANNER", "HideBanner"},
        {"DestroyBannerButton", "DESTROY BANNER", "DestroyBanner"},
        {"ShowRewardedVideoButton", "SHOW REWARDED", "ShowRewardedVideo"},
        {"LoadRewardedVideoButton", "LOAD REWARDED", "LoadRewardedBasedVideo"},
        {"SceneLoadButton", "LOAD MENU SCENE", "SceneLoad"},
    };
    // Two columns of buttons, the scene button alone at the foot.
    int i = 0;
    for (const Entry& e : buttons) {
        bool last = i == 8;
        float x = last ? 0.5f : (i % 2 == 0 ? 0.33f : 0.67f);
        const int row = i / 2;
        float y = last ? 0.86f : 0.22f + 0.14f * static_cast<float>(row);
        button(panel, e.object, e.text, bl::on_click("AdTestPanel", e.op), x, y, 380, 64, kLayer);
        ++i;
    }
    return std::move(b).build();
}

}  // namespace scenes
