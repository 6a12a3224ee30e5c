#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/ui/ui.h"

/// A cross-promotion banner view: shows banner `bannerID` (1-based) of the
/// manager's main or backscreen set in the raw image on its scene object, and
/// opens the banner's link when its button is pressed. It stays invisible
/// until its set is ready and reloads its image after every rebuild of the set.
class IAS_Handler final : public bl::Component {
public:
    int bannerID = 0;
    bool backscreen_ad = false;
    bool textureSet = false;
    /// Seconds of game time at which the view last marked itself for a reload.
    float LastUpdated = 0;
    bl::RawImage* TextureIas = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// The handler of the view's button.
    void FncBtnPress();

    static void describe(bl::ClassBuilder<IAS_Handler>& c);

private:
    void LoadTexture();
    bool set_ready() const;
    float set_time() const;
};
