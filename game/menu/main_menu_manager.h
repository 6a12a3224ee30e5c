#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/ads/ad_scene.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class AudioSource;
class Image;
class Text;
struct AsyncLoad;
}  // namespace bl

/// The menu scene's controller: one per load of "MainMenu". It runs the
/// first-run set-up, the car showroom (browse, buy, select), the orbit camera,
/// the quit confirmation, mode and level selection with the loading bar, the
/// sound and music switches and the more-games links.
///
/// The code is split by concern: main_menu_manager.cpp (creation, start-up,
/// frame update, quitting), main_menu_manager_showroom.cpp (browse, buy,
/// select) and main_menu_manager_selection.cpp (modes, levels, loading,
/// switches, links).
class MainMenuManager final : public bl::Component, private AdScene {
public:
    /// The live controller of the current menu scene; empty in other scenes.
    static bl::Slot<MainMenuManager> Instance;

    /// Index of the last car of the showroom; the browse buttons hide at 0 and here.
    static constexpr int kLastCar = 8;

    // Scene-editor fields and own state, in the editor's order.
    bl::SceneObject* CarSelect = nullptr;     ///< the car showroom panel
    bl::SceneObject* ModeSelect = nullptr;    ///< the mode-selection panel
    bl::SceneObject* ModeGTLevels = nullptr;  ///< the GT level buttons
    bl::SceneObject* ModeMRLevels = nullptr;  ///< the MR level buttons
    bl::SceneObject* BuyBtn = nullptr;
    bl::SceneObject* SelectBtn = nullptr;
    bl::SceneObject* Settings = nullptr;              ///< the settings panel
    bl::SceneObject* volon = nullptr;                 ///< sound-on indicator
    bl::SceneObject* voloff = nullptr;                ///< sound-off indicator
    bl::SceneObject* musicon = nullptr;               ///< music-on indicator
    bl::SceneObject* musicoff = nullptr;              ///< music-off indicator
    bl::SceneObject* LoadingScreen = nullptr;         ///< shown while the level scene loads
    bl::SceneObject* quit = nullptr;                  ///< the quit confirmation panel
    bl::SceneObject* loading_advert_panel = nullptr;  ///< shown by the ad manager around an interstitial
    bl::SceneObject* Cam = nullptr;                   ///< the orbit camera
    bl::SceneObject* pivot = nullptr;                 ///< the point the orbit camera circles
    std::vector<bl::SceneObject*> LevelLocksGt;       ///< lock i covers GT level index i + 1
    std::vector<bl::SceneObject*> LevelLocksMR;       ///< lock i covers MR level index i + 1
    bl::Image* loading = nullptr;                     ///< the loading bar
    std::vector<bl::SceneObject*> cars;               ///< showroom cars by car index
    std::vector<bl::SceneObject*> carspecs;           ///< spec sheet of each car, same index
    bl::AudioClip btnclick;                           ///< the click sound; empty while sound is off
    bl::AudioClip tempclick;                          ///< own state: `btnclick` as the scene started
    bl::AudioSource* MusAud = nullptr;                ///< the menu music
    bl::AudioSource* SounAud = nullptr;               ///< plays the button clicks
    std::vector<int> Values;                          ///< price of each car, in coins, same index
    int ID = 0;                                       ///< own state: index of the car shown now
    bl::Text* TotalScore = nullptr;                   ///< shows the coin balance
    bl::Text* CarValue = nullptr;                     ///< shows the price of the car shown
    bl::SceneObject* NextButton = nullptr;
    bl::SceneObject* PrevButton = nullptr;
    bl::SceneObject* volupbtn = nullptr;    ///< sound-on button (visible while sound is off)
    bl::SceneObject* volDownbtn = nullptr;  ///< sound-off button (visible while sound is on)
    bl::SceneObject* Musupbtn = nullptr;    ///< music-on button (visible while music is off)
    bl::SceneObject* MusDownbtn = nullptr;  ///< music-off button (visible while music is on)
    std::vector<bl::Text*> GTBestTimes;     ///< under each GT level's button: its best time, once finished
    std::vector<bl::Text*> MRBestTimes;     ///< the same for MR

    void Awake() override;
    void Start() override;
    void Update() override;
    /// Ends the application.
    void quityes();

    // --- Showroom (main_menu_manager_showroom.cpp) --------------------------
    void NextCar();
    void PrevCar();
    /// Buys the car shown when the balance covers its price; silently nothing otherwise.
    void BuyCar();
    /// Keeps the car shown when it is owned and moves on to the mode selection.
    void SelectCar();

    // --- Modes, levels and settings (main_menu_manager_selection.cpp) -------
    void ModeGT();
    void ModeMR();
    /// Starts the GT level with the 0-based index `Value`.
    void GTModeLevel(int Value);
    /// Starts the MR level with the 0-based index `Value`.
    void MRModeLevel(int Value);
    void Playbtn();
    void VolUp();
    void Voldown();
    void MusUp();
    void Musdown();
    /// Opens the link `Value` (a store or web page) outside the game.
    void MoreGame(std::string Value);

    static void describe(bl::ClassBuilder<MainMenuManager>& c);

private:
    /// What the ad manager asks of this scene.
    bl::SceneObject* advert_panel() const override { return loading_advert_panel; }
    /// Shows or hides a panel or button the scene may have left unset.
    // Showroom.
    void apply_ownership();
    void show_car(int index, bool on);
    void show_price();
    void show_balance();
    // Selection and settings.
    void hide_unlocked_locks();
    void show_best_times();
    void start_audio();
    bl::Routine LoadingBar();
};
