/*
 * Carries the player's ad choice from pending to stored. The two choice methods change only the
 * display and npaTempValue; Continue stores that value, closes the panel and turns to the ad
 * manager. Reopen loads the stored answer back into the pending one and sets reopened_, which
 * Continue reads to tell a changed answer from a first one.
 */
#include "game/menu/ads_personlize.h"

#include "game/ads/admob_manager.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

using bl::show;

namespace keys = game::keys;

// A missing PolicyCheck reads as 0, so a player who has never answered sees the dialog.
void AdsPersonlize::Awake() { gameObject().set_active(engine().prefs().get_int(keys::PolicyCheck, 0) == 0); }

void AdsPersonlize::Manage() {
    if (settingBar) settingBar->set_active(!settingBar->active_in_hierarchy());
}

// Nothing is stored yet: leaving without Continue keeps the old answer.
void AdsPersonlize::PersonalisedadsSet() {
    show(Unpersonlisedbar, false);
    show(Personlisedbar, true);
    show(AcceptText, true);
    show(DeclineText, false);
    npaTempValue = 0;
}

void AdsPersonlize::UnPersonalisedadsSet() {
    show(Unpersonlisedbar, true);
    show(Personlisedbar, false);
    show(AcceptText, false);
    show(DeclineText, true);
    npaTempValue = 1;
}

void AdsPersonlize::Continue() {
    bl::PrefStore& prefs = engine().prefs();
    // The preferences are written before the ad manager is called, so whatever it reads from them
    // is already the new answer. Without an ad manager the answer is still kept.
    prefs.set_int(keys::npa, npaTempValue);
    gameObject().set_active(false);
    prefs.set_int(keys::PolicyCheck, 1);
    prefs.set_int(keys::yesprivacy, 1);
    if (AdmobManager* ads = AdmobManager::instance.get()) {
        // A changed mind must not wait for the next launch: the banner asked
        // for now already carries it.
        if (reopened_) ads->ConsentChanged();
        ads->RequestBanner();
    }
    // Cleared so that a later Continue counts as a change only after another Reopen.
    reopened_ = false;
}

void AdsPersonlize::Reopen() {
    // Going through the choice methods keeps markers, texts and npaTempValue in step, so
    // confirming without a new choice keeps the answer shown. Any stored value other than 0 opens
    // as non-personalised.
    if (engine().prefs().get_int(keys::npa, keys::kNpaDefault) == 0) PersonalisedadsSet();
    else UnPersonalisedadsSet();
    show(settingBar, true);
    // With PolicyCheck still 0 this is a first answer, and Continue then skips ConsentChanged.
    reopened_ = engine().prefs().get_int(keys::PolicyCheck, 0) != 0;
    gameObject().set_active(true);
}

void AdsPersonlize::OnClickPrivacyPolicy() { engine().open_url(StorePrivacyPolicyLink); }

void AdsPersonlize::describe(bl::ClassBuilder<AdsPersonlize>& c) {
    c.field("Personlisedbar", &AdsPersonlize::Personlisedbar)
        .field("Unpersonlisedbar", &AdsPersonlize::Unpersonlisedbar)
        .field("AcceptText", &AdsPersonlize::AcceptText)
        .field("DeclineText", &AdsPersonlize::DeclineText)
        .field("settingBar", &AdsPersonlize::settingBar)
        .field("StorePrivacyPolicyLink", &AdsPersonlize::StorePrivacyPolicyLink)
        .field("npaTempValue", &AdsPersonlize::npaTempValue)
        .op("Manage", &AdsPersonlize::Manage)
        .op("PersonalisedadsSet", &AdsPersonlize::PersonalisedadsSet)
        .op("UnPersonalisedadsSet", &AdsPersonlize::UnPersonalisedadsSet)
        .op("Continue", &AdsPersonlize::Continue)
        .op("OnClickPrivacyPolicy", &AdsPersonlize::OnClickPrivacyPolicy)
        .op("Reopen", &AdsPersonlize::Reopen);
}
