// The menu controller's life: creation, start-up, the frame update, quitting.
#include "game/menu/main_menu_manager.h"

#include <string>

#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "game/state/progression.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace keys = game::keys;
using bl::show;

// Awake fills this slot, ShowroomAnswers reads it on each press and frame, and the reset hook
// registered in describe clears it. It can be empty, so a reader has to test what get() returns
// before using it.
bl::Slot<MainMenuManager> MainMenuManager::Instance;

void MainMenuManager::Awake() {
    // A controller destroyed with an earlier menu scene reads as empty, so
    // every load of the menu publishes its own.
    if (Instance.empty()) Instance.set(this);
    // AdScene is a private base, so this object can be handed over as one only from inside the
    // class. Through it the ad manager reaches advert_panel().
    AdScene::attach(AdScene::Kind::Menu, *this, *this);
}

// Brings the whole scene to a known state from the store: panels first, then the car shown, then
// locks, times and audio. The order matters in places, because the car steps rely on ID being
// settled and the first-run set-up has to come before the stored values are read.
void MainMenuManager::Start() {
    bl::PrefStore& prefs = engine().prefs();
    prefs.set_int(keys::MainMenu, 1);

    // The menu always opens on the showroom.
    show(CarSelect, true);
    show(ModeSelect, false);
    show(ModeGTLevels, false);
    show(ModeMRLevels, false);
    show(LoadingScreen, false);
    show(quit, false);
    show(Settings, false);

    // Keeps a second hold on the click sound before a switch can drop it: Voldown empties
    // `btnclick`, and VolUp refills it from here. Without this line the click would stay silent
    // after the sound is turned off and on again.
    tempclick = btnclick;
    // Runs ahead of every read of the car, the ownership, the locks and the switches below, so
    // that they see what the set-up stores.
    game::run_first_run_setup(prefs);

    // The stored number is kept apart from ID, which may be corrected below; the log line and the
    // browse buttons still use the stored one.
    int car_id = prefs.get_int(keys::CarID);
    ID = car_id;
    int count = static_cast<int>(cars.size());
    // With nine cars a stored 12 becomes 8 and a stored -3 becomes 0. With no cars there is
    // nothing to clamp to, so ID stays as stored, and show_car and show_price do their own range
    // checks.
    if (count > 0 && (ID < 0 || ID >= count)) {
        // Only the browse steps write the key, but a store edited by hand must
        // not index past the showroom: show the nearest car and say so.
        ID = ID < 0 ? 0 : count - 1;
        engine().log().write("CarID " + std::to_string(car_id) + " has no showroom car; showing car " +
                             std::to_string(ID));
    }
    // The scene may have been saved with any car active, so all are hidden before the one at ID is
    // shown; the reverse order would hide that one too.
    for (int i = 0; i < count; ++i) show_car(i, false);
    // The uncorrected number gives the right ends with nine cars: 12 < 8 fails and hides Next, as
    // at car 8, while -3 > 0 fails and hides Prev, as at car 0.
    show(NextButton, car_id < kLastCar);
    show(PrevButton, car_id > 0);
    show_car(ID, true);
    show_balance();
    show_price();
    apply_ownership();

    // This step only hides, so a lock that is to stay must already be active in the loaded scene.
    // A saved GT value of 3 hides locks 0 to 2, which cover level indexes 1 to 3; index 0 has no
    // lock.
    hide_unlocked_locks();
    show_best_times();
    start_audio();

    engine().log().write(game::log_lines::SavedGTLevelsMainStart +
                         std::to_string(prefs.get_int(keys::SavedGTLevels)));
    engine().log().write(game::log_lines::SCurrentGTLevelMainStart +
                         std::to_string(prefs.get_int(keys::CurrentGTLevel)));
}

void MainMenuManager::Update() {
    // The angle is scaled by the frame's duration, so the orbit keeps its speed at any frame rate:
    // a 0.05 second frame turns by 1, a 0.02 second frame by 0.4.
    if (Cam && pivot)
        Cam->transform().rotate_around(pivot->transform().position(), bl::Vec3::up(),
                                       20.0f * engine().delta_time());
    // Any component may pay coins while the menu is open (a reward, say).
    show_balance();
    // Held, not pressed: the panel shows on every frame the key is down.
    if (engine().keyboard().held(bl::key::Escape)) show(quit, true);
}

// Escape only opens the confirmation panel; the application ends here, when the operation of this
// name is called.
void MainMenuManager::quityes() { engine().quit(); }

// Reads the store on every call and keeps no balance of its own, so the text cannot lag behind a
// payment made elsewhere by more than a frame.
void MainMenuManager::show_balance() {
    if (TotalScore) TotalScore->text = std::to_string(engine().prefs().get_int(keys::Coins));
}

// The strings are the names by which scene data and bindings reach these members. A member can be
// renamed freely in C++, but a changed string no longer matches the data that uses it. A new field
// or button handler has to be added here as well.
void MainMenuManager::describe(bl::ClassBuilder<MainMenuManager>& c) {
    c.slot(&MainMenuManager::Instance)
        .field("CarSelect", &MainMenuManager::CarSelect)
        .field("ModeSelect", &MainMenuManager::ModeSelect)
        .field("ModeGTLevels", &MainMenuManager::ModeGTLevels)
        .field("ModeMRLevels", &MainMenuManager::ModeMRLevels)
        .field("BuyBtn", &MainMenuManager::BuyBtn)
        .field("SelectBtn", &MainMenuManager::SelectBtn)
        .field("Settings", &MainMenuManager::Settings)
        .field("volon", &MainMenuManager::volon)
        .field("voloff", &MainMenuManager::voloff)
        .field("musicon", &MainMenuManager::musicon)
        .field("musicoff", &MainMenuManager::musicoff)
        .field("LoadingScreen", &MainMenuManager::LoadingScreen)
        .field("quit", &MainMenuManager::quit)
        .field("loading_advert_panel", &MainMenuManager::loading_advert_panel)
        .field("Cam", &MainMenuManager::Cam)
        .field("pivot", &MainMenuManager::pivot)
        .field("LevelLocksGt", &MainMenuManager::LevelLocksGt)
        .field("LevelLocksMR", &MainMenuManager::LevelLocksMR)
        .field("GTBestTimes", &MainMenuManager::GTBestTimes)
        .field("MRBestTimes", &MainMenuManager::MRBestTimes)
        .field("loading", &MainMenuManager::loading)
        .field("cars", &MainMenuManager::cars)
        .field("carspecs", &MainMenuManager::carspecs)
        .field("btnclick", &MainMenuManager::btnclick)
        .field("tempclick", &MainMenuManager::tempclick)
        .field("MusAud", &MainMenuManager::MusAud)
        .field("SounAud", &MainMenuManager::SounAud)
        .field("Values", &MainMenuManager::Values)
        .field("ID", &MainMenuManager::ID)
        .field("TotalScore", &MainMenuManager::TotalScore)
        .field("CarValue", &MainMenuManager::CarValue)
        .field("NextButton", &MainMenuManager::NextButton)
        .field("PrevButton", &MainMenuManager::PrevButton)
        .field("volupbtn", &MainMenuManager::volupbtn)
        .field("volDownbtn", &MainMenuManager::volDownbtn)
        .field("Musupbtn", &MainMenuManager::Musupbtn)
        .field("MusDownbtn", &MainMenuManager::MusDownbtn)
        .op("NextCar", &MainMenuManager::NextCar)
        .op("PrevCar", &MainMenuManager::PrevCar)
        .op("BuyCar", &MainMenuManager::BuyCar)
        .op("SelectCar", &MainMenuManager::SelectCar)
        .op("quityes", &MainMenuManager::quityes)
        .op("ModeGT", &MainMenuManager::ModeGT)
        .op("ModeMR", &MainMenuManager::ModeMR)
        .op("GTModeLevel", &MainMenuManager::GTModeLevel)
        .op("MRModeLevel", &MainMenuManager::MRModeLevel)
        .op("Playbtn", &MainMenuManager::Playbtn)
        .op("VolUp", &MainMenuManager::VolUp)
        .op("Voldown", &MainMenuManager::Voldown)
        .op("MusUp", &MainMenuManager::MusUp)
        .op("Musdown", &MainMenuManager::Musdown)
        .op("MoreGame", &MainMenuManager::MoreGame)
        .on_reset([] { Instance.clear(); });
}
