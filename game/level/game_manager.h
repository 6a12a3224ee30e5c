#pragma once

#include <vector>

#include "game/ads/ad_scene.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class AudioSource;
class Button;
class Image;
class Text;
}  // namespace bl

/// The level scene's controller: one per load of "GamePlay". It activates the
/// chosen level and car, runs the level clock, shows the success screen or the
/// failed menu, serves the navigation buttons, the revive and 3x-reward flows
/// and the control-scheme and quality settings.
///
/// The code is split by concern: game_manager_run.cpp (start-up, clock,
/// outcomes, navigation), game_manager_rewards.cpp (revive, 3x, notices) and
/// game_manager_settings.cpp (control scheme, quality).
class GameManager final : public bl::Component, private AdScene {
public:
    /// The live controller of the current level scene; empty in other scenes.
    static bl::Slot<GameManager> Instance;

    // Scene-editor fields and own state, in the editor's order.
    std::vector<bl::SceneObject*> GTLevels;  ///< GT levels by level index
    std::vector<bl::SceneObject*> MRLevels;  ///< MR levels by level index
    std::vector<bl::SceneObject*> cars;      ///< player cars by car index (showroom order)
    bl::Transform* PlayerCar = nullptr;      ///< own state: the chosen car
    bl::SceneObject* Spawner = nullptr;      ///< own state: the start point
    bl::SceneObject* PauseMenu = nullptr;
    bl::SceneObject* Controlls = nullptr;
    bl::SceneObject* FailedMenu = nullptr;
    bl::SceneObject* SuccessMenu = nullptr;
    bl::SceneObject* OneChancePanel = nullptr;
    bl::SceneObject* LoadingScreen = nullptr;
    bl::SceneObject* adnotavalaible = nullptr;
    bl::SceneObject* added3x = nullptr;
    bl::SceneObject* loading_advert_panel = nullptr;  ///< shown by the ad manager around an interstitial
    bl::Image* loading = nullptr;                     ///< the loading bar
    bl::SceneObject* ModeGT = nullptr;
    bl::SceneObject* ModeMR = nullptr;
    bl::SceneObject* loadingadvert = nullptr;
    bl::SceneObject* failedrevivePanel = nullptr;  ///< the revive offer
    bl::Text* Level = nullptr;
    bl::Text* netearning = nullptr;
    bl::Text* TimeReward = nullptr;
    bl::Text* Earning = nullptr;
    bl::Text* qualhigh = nullptr;
    bl::Text* quallow = nullptr;
    bl::Text* ControlsText = nullptr;
    bl::Text* failedtimertext = nullptr;
    bool Starttime = false;  ///< the level clock runs
    bool adshow = false;     ///< own state: an advertisement was shown or asked for in this run
    bool vdo3x = false;      ///< own state: the 3x reward was asked for
    bl::Button* reward = nullptr;
    bl::AudioSource* audclick = nullptr;
    bool OneChance = false;  ///< own state: the one-more-chance notice has run
    bl::SceneObject* qualup = nullptr;
    bl::SceneObject* qualdown = nullptr;
    bl::SceneObject* controlnext = nullptr;
    bl::SceneObject* controlback = nullptr;
    int i = 0;  ///< own state: the control-scheme step index
    bl::Text* _text = nullptr;
    float seconds = 59;  ///< seconds part of the level clock (game time)
    float minutes = 0;   ///< minutes part of the level clock, a whole number
    float secs = 5;      ///< seconds of game time left on the revive offer's countdown
    bl::Image* secsImage = nullptr;
    /// The course was read from a player's file: its finish pays no coins and
    /// unlocks nothing (the level counters and "Coins" keep their values).
    bool courseFromFile = false;
    /// A replay is being watched: the run pays nothing, keeps nothing, and
    /// the garage button leaves the game.
    bool replayWatch = false;
    bl::Text* RunTime = nullptr;           ///< the success screen's "TIME 00:23.41  BEST 00:21.07"
    bl::SceneObject* NewRecord = nullptr;  ///< the success screen's "NEW RECORD"

    /// Own state: the finish was crossed in this run. The clock stopped there
    /// and the run can no longer fail.
    bool finished() const { return finished_; }

    void Start() override;
    void Update() override;

    // --- Level run (game_manager_run.cpp) -----------------------------------
    /// The finish was crossed: the clock stops and the success screen follows
    /// 4 s of game time later.
    void showsuccessScreen();
    /// Shows the failed menu; asks for an interstitial once per run. Does
    /// nothing once the finish was crossed: a finished level never fails.
    void LevelFailed();
    /// Shows the success screen and pays the level's 1000 coins.
    void LevelComplete();
    void PauseBtn();
    void Resume();
    void BtnRetry();
    void BtnNextLevel();
    void Garage();
    /// The success screen's PLAY AGAIN: the level just finished once more
    /// (the finish had moved the level counter on to the next one).
    void BtnPlayAgain();
    void Carreset();
    void btnclick();
    void disableaudsource();

    // --- Revive and 3x reward (game_manager_rewards.cpp) --------------------
    void OneMoreChance();
    void revivevideoad();
    void threeXReward();
    /// The ad manager found no advertisement to show: the notice for 1.5 s.
    void stopmsgad();
    /// The ad manager paid the 3x reward: the notice for 3 s.
    void Added3xCoins();
    /// One step of the revive offer's countdown (driven by the scene, once per frame).
    void TimeDownads();

    // --- Settings (game_manager_settings.cpp) -------------------------------
    void Controlsup();
    void ControlsDown();
    void QualityUp();
    void QualityDown();

    static void describe(bl::ClassBuilder<GameManager>& c);

private:
    // Level run.
    void clock_step();
    void show_run_time();
    /// The run is being left for another scene: it stands still under the loading screen.
    void leave();
    bl::Routine LoadingBarInScene();
    bl::Routine LoadingBar();
    // What the ad manager asks of this scene (game_manager_rewards.cpp).
    bl::SceneObject* advert_panel() const override { return loading_advert_panel; }
    void rewarded_ad_failed() override;
    void rewarded_ad_closed_unrewarded() override;
    void triple_reward_paid() override;
    // Rewards.
    void notice_check();
    void revive_poll();
    bl::Routine onechance();
    bl::Routine stopadmsg();
    bl::Routine add3xcoins();
    // Settings.
    void apply_control_scheme(int v);
    void start_quality();
    void start_controls();

    bool finished_ = false;
    bool time_up_ = false;   // the clock has run out
    bool leaving_ = false;   // a scene is loading in its place
    int played_level_ = -1;  // the index of the level on show, in its mode
    /// The rewarded advertisement the player asked for and is waiting on:
    /// none came on screen yet.
    enum class AdWait { none, revive, triple };
    AdWait waiting_ad_ = AdWait::none;
};
