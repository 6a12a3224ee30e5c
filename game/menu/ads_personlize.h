#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// The ad-consent dialog, on its own panel: shown while no answer is stored
/// ("PolicyCheck" 0), it stores personalised (0) or non-personalised (1)
/// advertising in "npa" and asks the ad manager for the banner. The menu's
/// PRIVACY opens it again (`Reopen`): a choice confirmed then is stored the
/// same way and goes with the ad manager's requests from the next one on.
class AdsPersonlize final : public bl::Component {
public:
    bl::SceneObject* Personlisedbar = nullptr;    ///< marker on the personalised choice
    bl::SceneObject* Unpersonlisedbar = nullptr;  ///< marker on the non-personalised choice
    bl::SceneObject* AcceptText = nullptr;        ///< shown while personalised is chosen
    bl::SceneObject* DeclineText = nullptr;       ///< shown while non-personalised is chosen
    bl::SceneObject* settingBar = nullptr;        ///< the two choices, opened by Manage
    std::string StorePrivacyPolicyLink;
    int npaTempValue = 0;  ///< own state: the pending answer, 0 personalised, 1 not

    /// Creation step: the dialog shows itself only while unanswered.
    void Awake() override;

    void Manage();
    void PersonalisedadsSet();
    void UnPersonalisedadsSet();
    void Continue();
    void OnClickPrivacyPolicy();
    /// Shows the dialog again, its choices open on the answer stored.
    void Reopen();

    static void describe(bl::ClassBuilder<AdsPersonlize>& c);

private:
    bool reopened_ = false;  // shown again after an answer: a confirmed choice applies at once
};
