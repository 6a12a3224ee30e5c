// The revive and 3x-reward flows on the level side, and their notices.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/ads/admob_manager.h"
#include "game/level/car_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level_replay.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

using bl::show;

namespace keys = game::keys;

namespace {
void ask_rewarded_ad() {
    if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowRewardBasedVideo();
}
}  // namespace

void GameManager::OneMoreChance() { start_routine(onechance()); }

bl::Routine GameManager::onechance() {
    // Start clears OneChance, so a level load begins with the offer open; once a pass has run to
    // its end, later calls stop here.
    if (OneChance) co_return;
    show(OneChancePanel, true);
    co_await bl::wait_seconds(1.5f);
    show(OneChancePanel, false);
    OneChance = true;
}

void GameManager::revivevideoad() {
    game::reward_flags::on_revive_asked(engine().prefs());
    ask_rewarded_ad();
    // An advertisement on screen suspends the game; none means the player waits on one.
    waiting_ad_ = engine().suspended() ? AdWait::none : AdWait::revive;
    adshow = true;
    engine().log().write(game::log_lines::ReviveShow);
}

void GameManager::threeXReward() {
    if (vdo3x) return;
    if (courseFromFile) {
        // Nothing was paid, so there is nothing to triple.
        engine().log().write(game::log_lines::CourseNoTriple);
        return;
    }
    engine().log().write(game::log_lines::TripleAsked);
    game::reward_flags::on_triple_pending(engine().prefs());
    ask_rewarded_ad();
    waiting_ad_ = engine().suspended() ? AdWait::none : AdWait::triple;
    if (reward) reward->interactable = false;
    game::reward_flags::on_triple_asked(engine().prefs());
    vdo3x = true;
}

void GameManager::revive_poll() {
    bl::PrefStore& prefs = engine().prefs();
    if (prefs.get_int(keys::yescalled) != 1) return;
    if (auto* run = gameObject().get_component<LevelReplay>()) run->revived();
    if (CarManager* car = CarManager::Instance.get()) car->Revived();
    show(failedrevivePanel, false);
    show(Controlls, true);
    game::reward_flags::on_revive_applied(prefs);
    waiting_ad_ = AdWait::none;
}

void GameManager::stopmsgad() { start_routine(stopadmsg()); }

void GameManager::notice_check() {
    // However the notice came up, it goes again 1.5 s later with the revive offer.
    if (adnotavalaible && adnotavalaible->active_in_hierarchy()) start_routine(stopadmsg());
}

bl::Routine GameManager::stopadmsg() {
    show(adnotavalaible, true);
    co_await bl::wait_seconds(1.5f);
    show(adnotavalaible, false);
    show(failedrevivePanel, false);
}

void GameManager::Added3xCoins() { start_routine(add3xcoins()); }

void GameManager::rewarded_ad_failed() {
    // Only the advertisement the player is waiting on may end anything: the
    // revive offer still up, or the 3x reward on the success screen. A load
    // in the background that fails is tried again later; the run goes on.
    const bool offer_up = failedrevivePanel && failedrevivePanel->active_in_hierarchy();
    const bool success_up = SuccessMenu && SuccessMenu->active_in_hierarchy();
    const bool waiting = !engine().suspended() && ((waiting_ad_ == AdWait::revive && offer_up) ||
                                                   (waiting_ad_ == AdWait::triple && success_up));
    if (!waiting) {
        engine().log().write(game::log_lines::RewardedFailedUnseen);
        return;
    }
    waiting_ad_ = AdWait::none;
    LevelFailed();
    stopmsgad();
}

void GameManager::rewarded_ad_closed_unrewarded() {
    LevelFailed();
    show(failedrevivePanel, false);
}

void GameManager::triple_reward_paid() {
    waiting_ad_ = AdWait::none;
    if (Earning) Earning->text = "4000";
    Added3xCoins();
}

bl::Routine GameManager::add3xcoins() {
    show(added3x, true);
    co_await bl::wait_seconds(3.0f);
    show(added3x, false);
    show(failedrevivePanel, false);
}

// One step of the revive offer's countdown, doing nothing until Starttime is set. With secs at
// 0.01 and a frame of 0.02, secs becomes -0.01, the display shows 00, and the test at the end
// closes the offer in the same call.
void GameManager::TimeDownads() {
    if (!Starttime) return;
    if (secs > 0) {
        secs -= engine().delta_time();
        // The step that crosses zero shows an empty ring and 00, not a negative count.
        float shown = std::max(secs, 0.0f);
        // The ring is full at 6 seconds: 3 seconds left give a fill of 0.5.
        if (secsImage) secsImage->fillAmount = shown / 6;
        int whole = static_cast<int>(std::floor(shown));
        if (failedtimertext) failedtimertext->text = (secs < 10 ? "0" : "") + std::to_string(whole);
    } else {
        secs = 0;
    }
    if (secs <= 0) {
        show(failedrevivePanel, false);
        LevelFailed();
    }
}
