// Mode and level selection, the loading bar, the sound and music switches,
// the play button and the more-games links.
#include <algorithm>
#include <optional>
#include <string>

#include "game/ads/admob_manager.h"
#include "game/menu/main_menu_manager.h"
#include "game/promo/ias_manager.h"
#include "game/promo/promo_links.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;
using bl::show;

namespace {

/// Hides the first `unlocked` locks: lock i covers the level with index i + 1.
void hide_locks(const std::vector<bl::SceneObject*>& locks, int unlocked) {
    for (int i = 0; i < unlocked && static_cast<std::size_t>(i) < locks.size(); ++i)
        if (bl::SceneObject* lock = locks[static_cast<std::size_t>(i)]) lock->set_active(false);
}

void set_volume(bl::AudioSource* source, float volume) {
    if (source) source->volume = volume;
}

void show_interstitial() {
    if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowInterstitial();
}

}  // namespace

void MainMenuManager::hide_unlocked_locks() {
    bl::PrefStore& prefs = engine().prefs();
    hide_locks(LevelLocksGt, prefs.get_int(keys::SavedGTLevels));
    hide_locks(LevelLocksMR, prefs.get_int(keys::SavedMRLevels));
}

void MainMenuManager::show_best_times() {
    const bl::PrefStore& prefs = engine().prefs();
    for (bool gt : {true, false}) {
        const std::vector<bl::Text*>& texts = gt ? GTBestTimes : MRBestTimes;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            bl::Text* t = texts[i];
            if (!t) continue;
            const std::optional<int> best =
                game::records::best(prefs, keys::best_time(gt, static_cast<int>(i)));
            t->text = best ? game::records::format_time(*best) : "";
            t->gameObject().set_active(best.has_value());
        }
    }
}

void MainMenuManager::start_audio() {
    bl::PrefStore& prefs = engine().prefs();
    // The level scene silences the listener when its music is off; the menu's
    // two sources follow their own switches instead.
    if (engine().audio().listener_volume == 0) engine().audio().listener_volume = 1;

    bool music = prefs.get_int(keys::Musiconoff) == 1;
    show(musicon, music);
    show(musicoff, !music);
    show(Musupbtn, !music);
    show(MusDownbtn, music);
    set_volume(MusAud, music ? 1.0f : 0.0f);

    // With the sound off the click stays in `btnclick`: the volume of 0 silences it.
    bool sound = prefs.get_int(keys::Soundonoff) == 1;
    show(volon, sound);
    show(voloff, !sound);
    show(volupbtn, !sound);
    show(volDownbtn, sound);
    set_volume(SounAud, sound ? 1.0f : 0.0f);
}

void MainMenuManager::ModeGT() {
    bl::PrefStore& prefs = engine().prefs();
    prefs.set_int(keys::GTMODE, 1);
    prefs.set_int(keys::MRMODE, 0);
    show(ModeGTLevels, true);
    show(ModeMRLevels, false);
    show_interstitial();
}

void MainMenuManager::ModeMR() {
    bl::PrefStore& prefs = engine().prefs();
    prefs.set_int(keys::GTMODE, 0);
    prefs.set_int(keys::MRMODE, 1);
    show(ModeGTLevels, false);
    show(ModeMRLevels, true);
    show_interstitial();
}

void MainMenuManager::GTModeLevel(int Value) {
    bl::PrefStore& prefs = engine().prefs();
    prefs.set_int(keys::CurrentGTLevel, Value);
    show(LoadingScreen, true);
    engine().log().write(game::log_lines::CurrentGTLevelMain +
                         std::to_string(prefs.get_int(keys::CurrentGTLevel)));
    engine().log().write(game::log_lines::SavedGTLevelsMain +
                         std::to_string(prefs.get_int(keys::SavedGTLevels)));
    start_routine(LoadingBar());
}

void MainMenuManager::MRModeLevel(int Value) {
    engine().prefs().set_int(keys::CurrentMRLevel, Value);
    show(LoadingScreen, true);
    start_routine(LoadingBar());
}

bl::Routine MainMenuManager::LoadingBar() {
    // When the load completes this scene, and with it this sequence, is gone.
    return bl::load_scene_with_bar(engine(), "GamePlay", loading);
}

void MainMenuManager::Playbtn() {
    // While the sound is off `btnclick` is empty and nothing plays.
    if (SounAud) SounAud->play_one_shot(btnclick);
    if (IAS_Manager* promo = IAS_Manager::Instance.get()) promo->ResetMainBanners();
}

void MainMenuManager::VolUp() {
    show(voloff, false);
    show(volon, true);
    show(volupbtn, false);
    show(volDownbtn, true);
    btnclick = tempclick;
    set_volume(SounAud, 1);
    engine().prefs().set_int(keys::Soundonoff, 1);
}

void MainMenuManager::Voldown() {
    show(voloff, true);
    show(volon, false);
    show(volupbtn, true);
    show(volDownbtn, false);
    btnclick.reset();
    set_volume(SounAud, 0);
    engine().prefs().set_int(keys::Soundonoff, 0);
}

void MainMenuManager::MusUp() {
    show(musicon, true);
    show(musicoff, false);
    show(Musupbtn, false);
    show(MusDownbtn, true);
    set_volume(MusAud, 1);
    engine().prefs().set_int(keys::Musiconoff, 1);
}

void MainMenuManager::Musdown() {
    show(musicon, false);
    show(musicoff, true);
    show(Musupbtn, true);
    show(MusDownbtn, false);
    set_volume(MusAud, 0);
    engine().prefs().set_int(keys::Musiconoff, 0);
}

void MainMenuManager::MoreGame(std::string Value) {
    // The front end hands whatever opens to the desktop: only web and store
    // links leave the game, by the same rule as a tapped banner.
    if (!promo::is_openable_link(Value)) {
        engine().log().write(game::log_lines::MoreGameRefused + promo::printable(Value));
        return;
    }
    engine().open_url(std::move(Value));
}
