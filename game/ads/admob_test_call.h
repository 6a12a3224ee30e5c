#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// A developer panel: each button calls one of the ad manager's operations
/// directly, and one loads a scene by name. No state, no steps of its own.
class AdmobTestCall final : public bl::Component {
public:
    std::string sceneToLoad;  ///< the scene `SceneLoad` loads

    void LoadInterstitial();
    void ShowInterstitial();
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void ShowRewardedVideo();
    void LoadRewardedBasedVideo();
    void SceneLoad();

    static void describe(bl::ClassBuilder<AdmobTestCall>& c);
};
