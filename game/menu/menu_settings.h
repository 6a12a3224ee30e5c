#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class Text;
}
class AdsPersonlize;

/// The menu's settings beside sound and music: the graphics quality and the
/// control scheme, stored in "qualup" and "Controls" as the level's pause menu
/// stores them (the level applies the scheme when it starts, the picture
/// follows the quality at once), and PRIVACY, which opens the consent dialog
/// again on the choice stored. The quality is a switch of two buttons, one
/// shown, as the sound's is; the scheme's one button steps through the three
/// in turn, after the last back to the first.
class MenuSettings final : public bl::Component {
public:
    bl::SceneObject* qualhigh = nullptr;  ///< the label shown while the quality is high
    bl::SceneObject* quallow = nullptr;   ///< the label shown while it is low
    bl::SceneObject* qualup = nullptr;    ///< the step button to high, shown while low
    bl::SceneObject* qualdown = nullptr;  ///< the step button to low, shown while high
    bl::Text* ControlsText = nullptr;     ///< the scheme's name
    bl::Text* PrivacyText = nullptr;      ///< the advertising choice stored
    AdsPersonlize* Consent = nullptr;     ///< the consent dialog

    void Start() override;
    void Update() override;

    void QualityUp();
    void QualityDown();
    /// The next control scheme, after the last the first.
    void NextControls();
    /// Opens the consent dialog on the stored choice.
    void Privacy();

    static void describe(bl::ClassBuilder<MenuSettings>& c);

private:
    void show_quality(int q);
    void show_scheme(int v);
    int scheme_ = 0;
    int npa_shown_ = -2;  // the "npa" value PrivacyText shows; none yet
};
