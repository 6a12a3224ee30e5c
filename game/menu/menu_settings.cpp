/*
 * Keeps the settings panel in step with the preference store. Start reads the stored quality and
 * control scheme and paints them; the quality and scheme buttons then write the new value and
 * repaint from that same value, without reading it back. The advertising choice runs the other
 * way: it is stored elsewhere, so Update polls it and rewrites its text when the value has
 * changed.
 */
#include "game/menu/menu_settings.h"

#include <string>

#include "game/menu/ads_personlize.h"
#include "game/state/control_schemes.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;
using bl::show;

void MenuSettings::Start() {
    bl::PrefStore& prefs = engine().prefs();
    // Values the pause menu would not have written leave the panel as the scene has it.
    show_quality(prefs.get_int(keys::qualup));
    const int v = prefs.get_int(keys::Controls);
    show_scheme(v);
    // From a value out of range the steps go on from the first, which the label shows.
    scheme_ = v >= 0 && v <= game::kLastControlScheme ? v : 0;
    // Fills the privacy row at once instead of leaving the scene's text until the next Update.
    Update();
}

void MenuSettings::Update() {
    // The consent dialog stores the choice; the row follows it.
    const int npa = engine().prefs().get_int(keys::npa, keys::kNpaDefault);
    // Without a PrivacyText the value is not recorded as shown, so a text set later still gets
    // filled.
    if (npa == npa_shown_ || !PrivacyText) return;
    npa_shown_ = npa;
    PrivacyText->text = npa == 0 ? "PERSONALISED" : "NOT PERSONALISED";
}

void MenuSettings::show_quality(int q) {
    if (q != 0 && q != 1) return;
    show(qualhigh, q == 1);
    show(quallow, q == 0);
    show(qualup, q == 0);
    show(qualdown, q == 1);
}

void MenuSettings::QualityUp() {
    engine().prefs().set_int(keys::qualup, 1);
    show_quality(1);
}

void MenuSettings::QualityDown() {
    engine().prefs().set_int(keys::qualup, 0);
    show_quality(0);
}

void MenuSettings::show_scheme(int v) {
    // Guards the table lookup below, since Start passes the stored number on unchecked.
    if (v < 0 || v > game::kLastControlScheme) return;
    if (ControlsText) ControlsText->text = std::string(game::kControlLabels[static_cast<std::size_t>(v)]);
}

void MenuSettings::NextControls() {
    // With a last index of 2, presses go 0, 1, 2, 0.
    scheme_ = scheme_ < game::kLastControlScheme ? scheme_ + 1 : 0;
    engine().prefs().set_int(keys::Controls, scheme_);
    show_scheme(scheme_);
}

void MenuSettings::Privacy() {
    if (Consent) Consent->Reopen();
}

void MenuSettings::describe(bl::ClassBuilder<MenuSettings>& c) {
    c.field("qualhigh", &MenuSettings::qualhigh)
        .field("quallow", &MenuSettings::quallow)
        .field("qualup", &MenuSettings::qualup)
        .field("qualdown", &MenuSettings::qualdown)
        .field("ControlsText", &MenuSettings::ControlsText)
        .field("PrivacyText", &MenuSettings::PrivacyText)
        .field("Consent", &MenuSettings::Consent)
        .op("QualityUp", &MenuSettings::QualityUp)
        .op("QualityDown", &MenuSettings::QualityDown)
        .op("NextControls", &MenuSettings::NextControls)
        .op("Privacy", &MenuSettings::Privacy);
}
