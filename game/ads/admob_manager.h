#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// The ad manager. (Seed: the operations other subsystems call; the
/// advertising subsystem fills in the rest.)
class AdmobManager final : public bl::Component {
public:
    static bl::Slot<AdmobManager> instance;

    void ShowInterstitial();
    void ShowRewardBasedVideo();
    void RequestBanner();

    static void describe(bl::ClassBuilder<AdmobManager>& c);
};
