// The level run: start-up, the level clock, success and failure, navigation.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/ads/admob_manager.h"
#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level_notices.h"
#include "game/level/level_replay.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "game/state/records.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

using bl::show;

namespace keys = game::keys;

bl::Slot<GameManager> GameManager::Instance;

namespace {

/// A stored index checked against its array. The scene trusts its keys, but a
/// level counter of 19 (after the last level) or a hand-edited store must not
/// crash the level: it plays the nearest existing entry and says so.
std::size_t checked_index(bl::Engine& e, int v, std::size_t n, const char* what) {
    // This 0 is no usable index: the caller has to test for an empty array before indexing, as
    // Start() does for both levels and cars.
    if (n == 0) return 0;
    if (v >= 0 && static_cast<std::size_t>(v) < n) return static_cast<std::size_t>(v);
    // With n = 19, a stored 19 gives 18 and a stored -1 gives 0.
    std::size_t used = v < 0 ? 0 : n - 1;
    e.log().write(std::string(what) + " " + std::to_string(v) + game::log_lines::NoEntryUsing +
                  std::to_string(used));
    return used;
}

/// "0" in front of a one-digit whole number, as the clock displays show it.
/// Negative values (the frame in which a count crosses zero) show as 00.
std::string two_digits(float v) {
    int whole = static_cast<int>(std::floor(std::max(v, 0.0f)));
    // The padding test on the unrounded value agrees with the floored one: 9.99 is below 10 and
    // gives "09", 10.0 gives "10", and -0.01 is clamped first and gives "00".
    return v < 10 ? "0" + std::to_string(whole) : std::to_string(whole);
}

}  // namespace

// Builds the run from stored keys alone: mode, level counter and car index decide which scene
// objects come up. That is why the navigation buttons only need to set keys and load the scene
// again.
void GameManager::Start() {
    bl::PrefStore& prefs = engine().prefs();
    prefs.set_int(keys::MainMenu, 0);
    // A controller already in the slot is left there; the reset hook in describe() empties it for
    // the next one.
    if (Instance.empty()) Instance.set(this);
    AdScene::attach(AdScene::Kind::Level, *this, *this);
    game::reward_flags::on_level_start(prefs);
    start_quality();
    // A stored value other than 0 or 1 leaves the listener volume as it was.
    int music = prefs.get_int(keys::Musiconoff);
    if (music == 0) engine().audio().listener_volume = 0;
    else if (music == 1) engine().audio().listener_volume = 1;
    if (reward) reward->interactable = true;
    show(LoadingScreen, false);
    // The clock stands until code outside Start() sets this; clock_step() and the revive countdown
    // both return at once before then.
    Starttime = false;
    start_controls();
    adshow = false;

    auto activate_level = [&](std::vector<bl::SceneObject*>& levels, std::string_view counter,
                              const char* what) {
        // All levels go off first, so whatever the scene had switched on, at most the chosen one
        // stays active.
        for (bl::SceneObject* l : levels) show(l, false);
        if (levels.empty()) return;
        const std::size_t k = checked_index(engine(), prefs.get_int(counter), levels.size(), what);
        show(levels[k], true);
        // Keeps the index after the range check, the level really on show, because BtnPlayAgain()
        // writes it back into the counter.
        played_level_ = static_cast<int>(k);
    };
    if (prefs.get_int(keys::GTMODE) == 1) {
        // Counters start at 0 and the label at 1. The long long constant keeps the addition from
        // overflowing at the largest int.
        if (Level) Level->text = std::to_string(prefs.get_int(keys::CurrentGTLevel) + 1LL);
        // Has to come before the MR test below: if both mode keys are 1, GT wins, since that test
        // then reads 0. With neither at 1 no level is activated and played_level_ stays -1.
        prefs.set_int(keys::MRMODE, 0);
        show(ModeGT, true);
        show(ModeMR, false);
        activate_level(GTLevels, keys::CurrentGTLevel, "GT level");
    }
    if (prefs.get_int(keys::MRMODE) == 1) {
        if (Level) Level->text = std::to_string(prefs.get_int(keys::CurrentMRLevel) + 1LL);
        prefs.set_int(keys::GTMODE, 0);
        show(ModeMR, true);
        show(ModeGT, false);
        activate_level(MRLevels, keys::CurrentMRLevel, "MR level");
    }

    for (bl::SceneObject* car : cars) show(car, false);
    bl::SceneObject* chosen = nullptr;
    if (!cars.empty()) chosen = cars[checked_index(engine(), prefs.get_int(keys::CarID), cars.size(), "Car")];
    show(chosen, true);
    OneChance = false;
    // The advertisement notice must be off before the first Update(), because notice_check() takes
    // an active one as just raised and starts its 1.5 s sequence.
    for (bl::SceneObject* p : {PauseMenu, FailedMenu, SuccessMenu, OneChancePanel, loadingadvert,
                               failedrevivePanel, adnotavalaible, added3x})
        show(p, false);
    PlayerCar = chosen ? &chosen->transform() : nullptr;
    Spawner = engine().find("Spawner");
    // Only the position is taken from the spawner; the car keeps the rotation it has in the scene.
    if (PlayerCar && Spawner) PlayerCar->set_position(Spawner->transform().position());
    else if (!Spawner) engine().log().write("No object named Spawner: the car starts where the scene put it");
    if (PlayerCar) PlayerCar->gameObject().set_active(true);
    show(Controlls, false);
}

// A granted revive arrives as a stored key and not as a call, so revive_poll() looks for it here,
// even while clock_step() returns early.
void GameManager::Update() {
    clock_step();
    notice_check();
    revive_poll();
}

void GameManager::clock_step() {
    if (!Starttime || finished_ || leaving_) return;
    // The clock is a whole number of minutes plus a fractional seconds part. A step may take
    // seconds just below zero: from 2 min 0.01 s, a 0.02 s step leaves -0.01 and shows 02:00, and
    // the next frame borrows from the minutes.
    if (seconds > 0) {
        seconds -= engine().delta_time();
        std::string m = two_digits(minutes);
        std::string s = two_digits(seconds);
        if (_text) _text->text = m + ":" + s;
    } else {
        // Borrows a minute: 2 and -0.01 become 1 and 59. The text is not written here; the next
        // counting step does that.
        seconds = 59;
        if (minutes >= 1) {
            minutes -= 1;
        } else {
            // No minute is left to borrow, so the 59 set above must be undone, or the clock would
            // start on another round and the time-up test below would fail.
            seconds = 0;
            minutes = 0;
            if (_text) _text->text = "0:00";
        }
    }
    // Also true in the very frame the last second crosses zero, before the branch above has set
    // both parts to 0. It stays true afterwards, so this block runs in each later frame in which
    // the clock is still counted as running.
    if (minutes <= 0 && seconds <= 0) {
        // Read before LevelFailed(), which opens the menu itself; afterwards the answer would no
        // longer tell a fresh opening from a menu already up.
        const bool menu_was_up = FailedMenu && FailedMenu->active_self();
        LevelFailed();
        // The failed menu says why: when the clock runs out, and each time it
        // opens the menu again (a revive cannot hold against it).
        if (!time_up_ || !menu_was_up) {
            bl::SceneObject* o = engine().find(LevelNotices::kObjectName);
            if (auto* n = o ? o->get_component<LevelNotices>() : nullptr)
                n->AttemptEnded(LevelNotices::kTimeUp);
        }
        time_up_ = true;
    }
}

// Called by the clock, the revive countdown and the rewarded advertisement callbacks, and by the
// clock again frame after frame once time is up, so each step here has to bear repetition.
void GameManager::LevelFailed() {
    // The clock reaching zero during the finish sequence, or an advertisement
    // failing on the success screen, must not turn a won level into a lost one.
    if (finished_) return;
    show(FailedMenu, true);
    show(Controlls, false);
    // Whatever failed the level, the car stops under the menu.
    if (CarManager* car = CarManager::Instance.get()) car->HoldStill();
    // The flag is shared with LevelComplete() and revivevideoad(): whichever comes first uses up
    // the run's one interstitial. It is set even when no ad manager exists, so later calls do not
    // ask again.
    if (!adshow) {
        if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowInterstitial();
        adshow = true;
    }
}

void GameManager::showsuccessScreen() {
    // Set at the crossing and not with the success screen, so that the clock and LevelFailed() are
    // already shut off during the 4 s wait.
    finished_ = true;
    if (auto* run = gameObject().get_component<LevelReplay>()) run->finished();
    // The string is the name describe() registers for LevelComplete(); a rename has to change
    // both.
    invoke("LevelComplete", 4.0f);
    show(Controlls, false);
}

void GameManager::LevelComplete() {
    show(SuccessMenu, true);
    // A course from a file would otherwise be a way to farm coins; a replay
    // watched was paid for when it was driven.
    const bool pays = !courseFromFile && !replayWatch;
    // The amounts are fixed texts: 400 + 600 = 1000 has to match the sum given to add_coins()
    // below. A tripled reward later overwrites Earning in triple_reward_paid().
    if (TimeReward) TimeReward->text = pays ? "400" : "0";
    if (netearning) netearning->text = pays ? "600" : "0";
    if (Earning) Earning->text = pays ? "1000" : "0";
    show_run_time();
    bl::PrefStore& prefs = engine().prefs();
    if (pays) game::add_coins(prefs, 1000);
    if (!adshow) {
        if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowInterstitial();
        adshow = true;
    }
}

void GameManager::show_run_time() {
    const LevelReplay* run = gameObject().get_component<LevelReplay>();
    if (RunTime) {
        // With no LevelReplay on this object the time is formatted from 0. The BEST part is added
        // only when a best time exists.
        std::string t = "TIME " + game::records::format_time(run ? run->run_ms() : 0);
        if (run && run->best_ms()) t += "  BEST " + game::records::format_time(*run->best_ms());
        RunTime->text = std::move(t);
    }
    show(NewRecord, run && run->new_record());
}

void GameManager::PauseBtn() {
    // A full-screen advertisement on screen has the player's keys and taps.
    if (engine().suspended()) return;
    show(PauseMenu, true);
    // The scale is set on the engine, so each way out of the pause has to put it back to 1, as
    // Resume(), BtnRetry() and Garage() do.
    engine().set_time_scale(0);
}

void GameManager::Resume() {
    if (engine().suspended()) return;
    engine().set_time_scale(1);
    show(PauseMenu, false);
}

void GameManager::leave() {
    // The loading screen lets the race show through: it must not drive on
    // under it, nor its clock run.
    leaving_ = true;
    if (auto* run = gameObject().get_component<LevelReplay>()) run->left();
    show(Controlls, false);
    if (CarManager* car = CarManager::Instance.get()) car->HoldStill();
}

void GameManager::BtnRetry() {
    // Retry may be pressed with the game paused, and the scale would otherwise still be 0 while
    // the scene loads.
    engine().set_time_scale(1);
    leave();
    show(LoadingScreen, true);
    start_routine(LoadingBarInScene());
}

void GameManager::BtnPlayAgain() {
    bl::PrefStore& prefs = engine().prefs();
    // Example: level index 4 was finished and the counter moved to 5; writing 4 back makes the
    // next Start() choose level 4 again. This has to precede BtnRetry(), which begins the reload.
    // An unfinished run, a course from a file or a watched replay leaves the counter alone, and -1
    // means no level was activated.
    if (finished_ && !courseFromFile && !replayWatch && played_level_ >= 0) {
        if (prefs.get_int(keys::GTMODE) == 1) prefs.set_int(keys::CurrentGTLevel, played_level_);
        else if (prefs.get_int(keys::MRMODE) == 1) prefs.set_int(keys::CurrentMRLevel, played_level_);
    }
    BtnRetry();
}

void GameManager::Garage() {
    if (replayWatch) {
        // Watching a replay began outside the game's menus; it ends here.
        engine().quit();
        return;
    }
    engine().set_time_scale(1);
    leave();
    show(LoadingScreen, true);
    start_routine(LoadingBar());
}

// Adds nothing to the counter, which the finish has already moved on. Start() leaves at most one
// mode key at 1, so normally one of the two blocks runs, and none if neither mode is set.
void GameManager::BtnNextLevel() {
    bl::PrefStore& prefs = engine().prefs();
    if (prefs.get_int(keys::MRMODE) == 1) {
        leave();
        // The counter holds the level to play next: 18 still loads the level scene, while 19, the
        // value after the last level, goes to the main menu.
        if (prefs.get_int(keys::CurrentMRLevel) <= 18) {
            engine().log().write(game::log_lines::NextLevelInScene);
            show(LoadingScreen, true);
            start_routine(LoadingBarInScene());
        } else {
            engine().log().write(game::log_lines::NextLevelToMenu);
            show(LoadingScreen, true);
            start_routine(LoadingBar());
        }
    }
    if (prefs.get_int(keys::GTMODE) == 1) {
        leave();
        show(LoadingScreen, true);
        if (prefs.get_int(keys::CurrentGTLevel) <= 18) start_routine(LoadingBarInScene());
        else start_routine(LoadingBar());
    }
}

void GameManager::Carreset() {
    if (auto* run = gameObject().get_component<LevelReplay>()) run->reset();
    // Changes the height only, so the car comes down where it stands and is not taken back to the
    // start.
    if (PlayerCar) PlayerCar->set_height(3);
}

void GameManager::btnclick() {
    if (!audclick) return;
    audclick->gameObject().set_active(true);
    // The sound's object goes off again after 0.2 s, so that a later click can switch it on anew;
    // a click within that time finds it still active.
    invoke("disableaudsource", 0.2f);
}

void GameManager::disableaudsource() {
    if (audclick) audclick->gameObject().set_active(false);
}

bl::Routine GameManager::LoadingBarInScene() {
    // Loads the same scene for retry, play again and next level alike; the stored counter alone
    // makes the difference.
    return bl::load_scene_with_bar(engine(), "GamePlay", loading);
}
bl::Routine GameManager::LoadingBar() { return bl::load_scene_with_bar(engine(), "MainMenu", loading); }

void GameManager::describe(bl::ClassBuilder<GameManager>& c) {
    // Start() fills only an empty slot, so the reset clears it here to let the next controller
    // register.
    c.slot(&GameManager::Instance)
        .on_reset([] { GameManager::Instance.clear(); })
        .field("GTLevels", &GameManager::GTLevels)
        .field("MRLevels", &GameManager::MRLevels)
        .field("cars", &GameManager::cars)
        .field("PlayerCar", &GameManager::PlayerCar)
        .field("Spawner", &GameManager::Spawner)
        .field("PauseMenu", &GameManager::PauseMenu)
        .field("Controlls", &GameManager::Controlls)
        .field("FailedMenu", &GameManager::FailedMenu)
        .field("SuccessMenu", &GameManager::SuccessMenu)
        .field("OneChancePanel", &GameManager::OneChancePanel)
        .field("LoadingScreen", &GameManager::LoadingScreen)
        .field("adnotavalaible", &GameManager::adnotavalaible)
        .field("added3x", &GameManager::added3x)
        .field("loading_advert_panel", &GameManager::loading_advert_panel)
        .field("loading", &GameManager::loading)
        .field("ModeGT", &GameManager::ModeGT)
        .field("ModeMR", &GameManager::ModeMR)
        .field("loadingadvert", &GameManager::loadingadvert)
        .field("failedrevivePanel", &GameManager::failedrevivePanel)
        .field("Level", &GameManager::Level)
        .field("netearning", &GameManager::netearning)
        .field("TimeReward", &GameManager::TimeReward)
        .field("Earning", &GameManager::Earning)
        .field("qualhigh", &GameManager::qualhigh)
        .field("quallow", &GameManager::quallow)
        .field("ControlsText", &GameManager::ControlsText)
        .field("failedtimertext", &GameManager::failedtimertext)
        .field("Starttime", &GameManager::Starttime)
        .field("adshow", &GameManager::adshow)
        .field("vdo3x", &GameManager::vdo3x)
        .field("reward", &GameManager::reward)
        .field("audclick", &GameManager::audclick)
        .field("OneChance", &GameManager::OneChance)
        .field("qualup", &GameManager::qualup)
        .field("qualdown", &GameManager::qualdown)
        .field("controlnext", &GameManager::controlnext)
        .field("controlback", &GameManager::controlback)
        .field("i", &GameManager::i)
        .field("_text", &GameManager::_text)
        .field("seconds", &GameManager::seconds)
        .field("minutes", &GameManager::minutes)
        .field("secs", &GameManager::secs)
        .field("secsImage", &GameManager::secsImage)
        .field("courseFromFile", &GameManager::courseFromFile)
        .field("replayWatch", &GameManager::replayWatch)
        .field("RunTime", &GameManager::RunTime)
        .field("NewRecord", &GameManager::NewRecord)
        .property("finished", &GameManager::finished)
        // Level run.
        .op("showsuccessScreen", &GameManager::showsuccessScreen)
        .op("LevelFailed", &GameManager::LevelFailed)
        .op("PauseBtn", &GameManager::PauseBtn)
        .op("Resume", &GameManager::Resume)
        .op("BtnRetry", &GameManager::BtnRetry)
        .op("BtnNextLevel", &GameManager::BtnNextLevel)
        .op("Garage", &GameManager::Garage)
        .op("BtnPlayAgain", &GameManager::BtnPlayAgain)
        .op("Carreset", &GameManager::Carreset)
        .op("btnclick", &GameManager::btnclick)
        .op("LevelComplete", &GameManager::LevelComplete)
        .op("disableaudsource", &GameManager::disableaudsource)
        // Revive and 3x reward.
        .op("OneMoreChance", &GameManager::OneMoreChance)
        .op("revivevideoad", &GameManager::revivevideoad)
        .op("threeXReward", &GameManager::threeXReward)
        .op("stopmsgad", &GameManager::stopmsgad)
        .op("Added3xCoins", &GameManager::Added3xCoins)
        .op("TimeDownads", &GameManager::TimeDownads)
        // Settings.
        .op("Controlsup", &GameManager::Controlsup)
        .op("ControlsDown", &GameManager::ControlsDown)
        .op("QualityUp", &GameManager::QualityUp)
        .op("QualityDown", &GameManager::QualityDown);
}
