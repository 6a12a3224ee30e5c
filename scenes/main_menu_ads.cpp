// The menu scene's advertising objects: the ad manager, which the menu scene
// creates first and which then survives every scene load, and the consent dialog.
#include <string>

#include "scenes/scenes.h"
#include "scenes/ui_objects.h"

namespace scenes {

namespace {

// Over the menu's panels and its other dialogs, under its loading screens and
// the loading-advert panel.
constexpr int kLayerConsent = layer::dialog + 4;
constexpr bl::Color kBackdrop{0.04f, 0.05f, 0.08f, 0.95f};
constexpr bl::Color kCard{0.13f, 0.15f, 0.20f, 1};
constexpr bl::Color kMark{0.20f, 0.80f, 0.35f, 1};

/// A consent button: its handler is on the dialog.
bl::SceneBuilder::Obj consent_button(bl::SceneBuilder::Obj& parent, const std::string& name,
                                     const std::string& text, const std::string& op, float x, float y,
                                     float w, float h) {
    return button(parent, name, text, bl::on_click("ConsentDialog", op), x, y, w, h, kLayerConsent);
}

bl::SceneBuilder::Obj mark(bl::SceneBuilder::Obj& parent, const std::string& name, float x, float y,
                           bool on) {
    auto m = parent.child(name).active(on);
    m.add("Image").set("color", kMark);
    place(m, x, y, 24, 24, kLayerConsent);
    return m;
}

}  // namespace

void add_ad_manager(bl::SceneBuilder& b, bool test_ads);

void add_menu_ads_objects(bl::SceneBuilder& b) {
    add_ad_manager(b, false);

    // Active when the scene loads, so that it decides at creation whether it shows.
    auto dialog = b.object("ConsentDialog");
    place(dialog, 0.5f, 0.5f, 1280, 720, kLayerConsent);
    dialog.add("Image").set("color", kBackdrop);
    dialog.add("AdsPersonlize")
        .set("Personlisedbar", bl::ref("ConsentPersonalisedMark"))
        .set("Unpersonlisedbar", bl::ref("ConsentUnpersonalisedMark"))
        .set("AcceptText", bl::ref("ConsentAcceptText"))
        .set("DeclineText", bl::ref("ConsentDeclineText"))
        .set("settingBar", bl::ref("ConsentSettingBar"))
        .set("StorePrivacyPolicyLink", "https://brisklane.example/privacy");
    label(dialog, "ConsentTitle", "YOUR ADVERTISING CHOICE", 0.5f, 0.18f, 800, 60, kLayerConsent, 1.4f);
    label(dialog, "ConsentBody",
          "Brisklane is free because of advertising. We and our partners can show you ads based on your "
          "interests, or ads that are not personalised. You can read how we use your data in our privacy "
          "policy.",
          0.5f, 0.30f, 900, 110, kLayerConsent);
    consent_button(dialog, "ConsentManageButton", "MANAGE OPTIONS", "Manage", 0.5f, 0.42f, 360, 56);

    // The two choices, opened and closed by the manage button. The pending
    // answer starts as personalised, so its marker and text show first.
    auto bar = dialog.child("ConsentSettingBar").active(false);
    place(bar, 0.5f, 0.60f, 900, 200, kLayerConsent);
    bar.add("Image").set("color", kCard);
    consent_button(bar, "ConsentPersonalisedButton", "PERSONALISED ADS", "PersonalisedadsSet", 0.35f, 0.54f,
                   340, 56);
    mark(bar, "ConsentPersonalisedMark", 0.20f, 0.54f, true);
    consent_button(bar, "ConsentUnpersonalisedButton", "NON-PERSONALISED ADS", "UnPersonalisedadsSet", 0.68f,
                   0.54f, 340, 56);
    mark(bar, "ConsentUnpersonalisedMark", 0.53f, 0.54f, false);
    label(bar, "ConsentAcceptText", "Ads will be chosen from your interests.", 0.5f, 0.66f, 800, 40,
          kLayerConsent, 0.9f);
    label(bar, "ConsentDeclineText", "Ads will not be based on your interests.", 0.5f, 0.66f, 800, 40,
          kLayerConsent, 0.9f)
        .active(false);

    auto go_on =
        consent_button(dialog, "ConsentContinueButton", "CONTINUE", "Continue", 0.62f, 0.84f, 300, 64);
    keys(go_on, {bl::key::Return});
    consent_button(dialog, "ConsentPrivacyButton", "PRIVACY POLICY", "OnClickPrivacyPolicy", 0.38f, 0.84f,
                   300, 64);
}

/// The ad manager's object with its editor values. The ad-unit ids are the
/// game's own; `test_ads` switches the requests to the published test ids.
void add_ad_manager(bl::SceneBuilder& b, bool test_ads) {
    auto manager = b.object("AdmobManager");
    auto& c = manager.add("AdmobManager");
    const char* kinds[][2] = {{"ANDROID_BannerId", "banner"},
                              {"ANDROID_InterstitialId", "interstitial"},
                              {"ANDROID_RewardedIdMy", "rewarded"},
                              {"ANDROID_RewardedInterstitialId", "rewardedinterstitial"}};
    for (auto& [field, kind] : kinds)
        for (int t = 0; t < 3; ++t)
            c.set(field + std::to_string(t), "brisklane-ads/" + std::string(kind) + "-" + std::to_string(t));
    c.set("bannerAdsize", 0)  // StandardBanner_320x50
        .set("bannerAdPosition", bl::Word{"bottom"})
        .set("loadBannerInStart", true)
        .set("testAds", test_ads);
}

}  // namespace scenes
