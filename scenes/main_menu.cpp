// The menu scene: the showroom with its orbit camera, the mode and level
// panels, the settings, the quit confirmation and the loading screens.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "scenes/car_specs.h"
#include "scenes/courses.h"
#include "scenes/scenes.h"
#include "scenes/ui_objects.h"

namespace scenes {

namespace {

// The showroom and the level scene share the cars and the number of levels.
constexpr int kCars = static_cast<int>(kCarSpecs.size());
constexpr int kLevels = kLevelsPerMode;

/// Prices in coins. A level pays 1000 (4000 with the tripled reward) and the
/// balance starts at 1000, so the first car costs one finished level and the
/// dearest a good few evenings.
constexpr std::array<int, kCars> kPrices{0, 2000, 3500, 5000, 7000, 9000, 12000, 15000, 20000};

constexpr bl::Color kBackdrop{0.05f, 0.06f, 0.09f, 0.92f};
constexpr bl::Color kLockTint{0.16f, 0.14f, 0.13f, 1};  // opaque: the number under it must not show through
constexpr bl::Color kPadlock{0.62f, 0.60f, 0.56f, 1};

// The mode choice's title and its one BACK button (a level grid puts its
// own in their places).
constexpr float kTitleY = 0.08f;
constexpr float kBackX = 0.15f, kBackY = 0.80f, kBackW = 200, kBackH = 70;

// UI layers, back to front, in the shared order (ui_objects.h).
constexpr int kLayerShowroom = layer::hud;
constexpr int kLayerPanel = layer::panel;
constexpr int kLayerLevels = layer::panel + 1;
constexpr int kLayerLock = layer::panel + 2;
constexpr int kLayerCoins = layer::panel + 5;  // the balance stays in sight over the mode panels
constexpr int kLayerSettings = layer::dialog;
constexpr int kLayerQuit = layer::dialog + 2;
constexpr int kLayerLoading = layer::loading;
constexpr int kLayerAdvert = layer::loading + 2;

/// A full-screen panel, optionally with a backdrop that covers what lies below.
bl::SceneBuilder::Obj panel(bl::SceneBuilder& b, const std::string& name, int layer, bool backdrop) {
    auto p = b.object(name);
    place(p, 0.5f, 0.5f, 1280, 720, layer);
    if (backdrop) p.add("Image").set("color", kBackdrop);
    return p;
}

bl::Value menu(const std::string& op, bl::Value::List args = {}) {
    return bl::on_click("MainMenuManager", op, std::move(args));
}

/// A button that only moves between panels (or runs several handlers): it is
/// wired to a `MenuWiring` on itself.
bl::SceneBuilder::Obj wired_button(bl::SceneBuilder::Obj& parent, const std::string& name,
                                   const std::string& text, const std::vector<std::string>& show,
                                   const std::vector<std::string>& hide, bl::Value::List calls, float x,
                                   float y, float w, float h, int layer) {
    auto btn = button(parent, name, text, bl::on_click(name, "Apply"), x, y, w, h, layer);
    btn.add("MenuWiring")
        .set("show", bl::names(show))
        .set("hide", bl::names(hide))
        .set("calls", std::move(calls));
    return btn;
}

std::string whole(float v) { return std::to_string(std::lround(v)); }

std::string fixed1(float v) {
    const long tenths = std::lround(v * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

/// The world: the turntable, the nine cars on it, the orbit camera and its pivot.
std::vector<std::string> add_showroom(bl::SceneBuilder& b) {
    b.object("pivot").at({0, 0.6f, 0});
    // In front of the car and to its right, above it, looking down at the
    // pivot: 7.25 m away along (-5, -1.6, -5), pitch asin(1.6 / 7.25) ≈ 12.75°.
    b.object("Cam").tag("MainCamera").at({5, 2.2f, 5}).rot(bl::Quat::euler(12.75f, -135, 0));
    auto floor = b.object("Turntable").at({0, -0.05f, 0});
    floor.add("MeshShape")
        .set("kind", 2)  // Cylinder
        .set("size", bl::Vec3{9, 0.1f, 9})
        .set("color", bl::Color{0.22f, 0.23f, 0.26f, 1});
    std::vector<std::string> cars;
    for (int i = 0; i < kCars; ++i) {
        std::string name = "ShowCar_" + std::to_string(i);
        auto car = b.object(name).at({0, 0, 0});
        car.add("MeshShape")
            .set("kind", 4)  // Car
            .set("variant", i)
            .set("size", bl::Vec3{1.9f, 1.3f, 4.3f})
            .set("offset", bl::Vec3{0, 0.65f, 0})
            .set("color", kCarSpecs[static_cast<std::size_t>(i)].color);
        cars.push_back(name);
    }
    return cars;
}

/// The showroom panel: browse, buy, select, the price and the spec sheets
/// (`sheets`), each with its SELECTED badge (`badges`).
void add_car_select(bl::SceneBuilder& b, std::vector<std::string>& sheets, std::vector<std::string>& badges) {
    auto cs = panel(b, "CarSelect", kLayerShowroom, false);
    label(cs, "CarSelectTitle", "GARAGE", 0.5f, 0.08f, 400, 60, kLayerShowroom, 1.6f);
    // The arrows browse; Tab, Up and Down move the focus over the rest.
    auto prev = button(cs, "PrevButton", "<", menu("PrevCar"), 0.08f, 0.5f, 110, 110, kLayerShowroom);
    keys(prev, {bl::key::Left});
    auto next = button(cs, "NextButton", ">", menu("NextCar"), 0.92f, 0.5f, 110, 110, kLayerShowroom);
    keys(next, {bl::key::Right});
    label(cs, "PriceLabel", "PRICE", 0.5f, 0.78f, 200, 36, kLayerShowroom);
    label(cs, "CarValue", "0", 0.5f, 0.83f, 240, 44, kLayerShowroom, 1.3f);
    // In place of the price while the car shown is owned (ShowroomAnswers).
    label(cs, "OwnedLabel", "OWNED", 0.5f, 0.81f, 240, 50, kLayerShowroom, 1.4f).active(false);
    // Says what the buy button could not do, over the car and clear of every button.
    label(cs, "NotEnoughCoins", "", 0.5f, 0.70f, 560, 44, kLayerShowroom, 1.1f)
        .active(false)
        .add("Image")
        .set("color", bl::Color{0.45f, 0.12f, 0.1f, 0.9f});
    // The buy button asks the showroom's answers first, which pass it on to BuyCar.
    auto buy = button(cs, "BuyBtn", "BUY", bl::on_click("ShowroomAnswers", "Buy"), 0.5f, 0.92f, 260, 72,
                      kLayerShowroom);
    keys(buy, {bl::key::Return});
    // Selecting is also the play button of the menu: it clicks and refreshes
    // the cross-promotion banners on the way to the mode selection.
    auto select =
        wired_button(cs, "SelectBtn", "SELECT", {}, {},
                     {menu("SelectCar"), menu("Playbtn"), bl::on_click("ShowroomAnswers", "Select")}, 0.5f,
                     0.92f, 260, 72, kLayerShowroom);
    keys(select, {bl::key::Return});

    for (int i = 0; i < kCars; ++i) {
        const CarSpec& s = kCarSpecs[static_cast<std::size_t>(i)];
        std::string name = "CarSpec_" + std::to_string(i);
        auto sheet = cs.child(name);
        sheet.add("Image").set("color", bl::Color{0.08f, 0.09f, 0.12f, 0.75f});
        place(sheet, 0.82f, 0.24f, 330, 200, kLayerShowroom);
        label(sheet, name + "_Name", s.name, 0.82f, 0.145f, 300, 40, kLayerShowroom, 1.3f);
        label(sheet, name + "_TopSpeed", "TOP SPEED  " + whole(s.top_speed_kmh) + " km/h", 0.82f, 0.20f, 300,
              30, kLayerShowroom);
        label(sheet, name + "_Acceleration", "0-100 km/h  " + fixed1(s.accel_0_100_s) + " s", 0.82f, 0.245f,
              300, 30, kLayerShowroom);
        label(sheet, name + "_Handling", "HANDLING  " + std::to_string(s.handling) + "/10", 0.82f, 0.29f, 300,
              30, kLayerShowroom);
        // The car the player drives, chosen with SELECT (ShowroomAnswers shows it).
        auto badge =
            label(sheet, name + "_Selected", "SELECTED", 0.82f, 0.338f, 200, 28, kLayerShowroom, 0.85f);
        badge.active(false).add("Image").set("color", bl::Color{0.14f, 0.55f, 0.25f, 0.95f});
        sheets.push_back(name);
        badges.push_back(name + "_Selected");
    }
}

/// The mode buttons and, beside them, the level grid of each mode with its locks.
std::vector<std::string> add_level_panel(bl::SceneBuilder& b, const std::string& panel_name,
                                         const std::string& prefix, const std::string& handler,
                                         std::vector<std::string>& best_times) {
    auto p = panel(b, panel_name, kLayerLevels, false);
    p.active(false);
    // In the mode choice's title and BACK's place while this mode's levels show.
    label(p, prefix + "LevelsTitle", prefix + " MODE: CHOOSE A LEVEL", 0.5f, kTitleY, 700, 60, kLayerLevels,
          1.5f);
    // Back one screen: the mode choice stays, without this mode's levels.
    auto back = wired_button(p, prefix + "LevelsBack", "BACK", {"ModeTitle", "ModeBackBtn"}, {panel_name}, {},
                             kBackX, kBackY, kBackW, kBackH, kLayerLevels);
    keys(back, {bl::key::Escape});
    std::vector<std::string> locks;
    auto cell = [](int level, float& x, float& y) {
        x = 0.40f + static_cast<float>(level % 5) * 0.11f;
        const int row = level / 5;
        y = 0.28f + static_cast<float>(row) * 0.17f;
    };
    for (int i = 0; i < kLevels; ++i) {
        float x, y;
        cell(i, x, y);
        auto level = button(p, prefix + "Level_" + std::to_string(i), std::to_string(i + 1),
                            menu(handler, {i}), x, y, 120, 96, kLayerLevels);
        // The level's best time, in the button's lower part; shown once it was finished.
        const std::string best = prefix + "Level_" + std::to_string(i) + "_Best";
        label(level, best, "", x, y + 0.043f, 116, 24, kLayerLevels, 0.72f).active(false);
        best_times.push_back(best);
    }
    // Lock i lies over the button of level index i + 1; its tinted image takes
    // the clicks. It shows the level's number over a padlock: a ring, its
    // lower half behind the padlock's body.
    for (int i = 0; i + 1 < kLevels; ++i) {
        float x, y;
        cell(i + 1, x, y);
        std::string name = prefix + "Lock_" + std::to_string(i);
        auto lock = p.child(name);
        lock.add("Image").set("color", kLockTint);
        place(lock, x, y, 120, 96, kLayerLock);
        label(lock, name + "_Number", std::to_string(i + 2), x, y - 0.022f, 100, 40, kLayerLock, 1.2f);
        auto shackle = lock.child(name + "_Shackle");
        shackle.add("Image").set("color", kPadlock);
        place(shackle, x, y + 0.030f, 20, 20, kLayerLock);
        auto body = lock.child(name + "_Body");
        body.add("Image").set("color", kPadlock);
        place(body, x, y + 0.046f, 28, 20, kLayerLock);
        locks.push_back(name);
    }
    return locks;
}

/// The mode buttons down the left, room below them for another entry; a
/// mode's level grid takes the title's and BACK's places while it shows.
void add_mode_select(bl::SceneBuilder& b) {
    auto ms = panel(b, "ModeSelect", kLayerPanel, true);
    ms.active(false);
    label(ms, "ModeTitle", "CHOOSE A MODE", 0.5f, kTitleY, 500, 60, kLayerPanel, 1.5f);
    const std::vector<std::string> grid_shows_instead = {"ModeTitle", "ModeBackBtn"};
    auto gt = wired_button(ms, "ModeGTBtn", "GT MODE", {}, grid_shows_instead, {menu("ModeGT")}, 0.15f, 0.30f,
                           280, 110, kLayerPanel);
    keys(gt, {bl::key::Return});
    wired_button(ms, "ModeMRBtn", "MR MODE", {}, grid_shows_instead, {menu("ModeMR")}, 0.15f, 0.48f, 280, 110,
                 kLayerPanel);
    auto back =
        wired_button(ms, "ModeBackBtn", "BACK", {"CarSelect"}, {"ModeSelect", "ModeGTLevels", "ModeMRLevels"},
                     {}, kBackX, kBackY, kBackW, kBackH, kLayerPanel);
    keys(back, {bl::key::Escape});
}

/// The settings dialog: a row each for the sound, the music, the picture's
/// quality, the control scheme and the advertising choice, each its name,
/// what it is now and what changes it.
void add_settings(bl::SceneBuilder& b) {
    auto root = b.object("SettingsBtn");
    root.add("Button").set("onClick", bl::on_click("SettingsBtn", "Apply"));
    root.add("Text").set("text", "SETTINGS");
    root.add("MenuWiring").set("show", bl::names({"Settings"}));
    place(root, 0.08f, 0.06f, 170, 56, kLayerShowroom);

    // One button a row, all in one column, so that Up and Down walk the rows.
    constexpr float kName = 0.30f, kValue = 0.50f, kSwitch = 0.70f;
    constexpr float kSound = 0.25f, kMusic = 0.37f, kQuality = 0.49f, kControls = 0.61f, kPrivacy = 0.73f;
    auto s = panel(b, "Settings", kLayerSettings, true);
    s.active(false);
    label(s, "SettingsTitle", "SETTINGS", 0.5f, 0.11f, 400, 60, kLayerSettings, 1.5f);
    label(s, "SoundLabel", "SOUND", kName, kSound, 240, 50, kLayerSettings);
    label(s, "volon", "ON", kValue, kSound, 180, 50, kLayerSettings);
    label(s, "voloff", "OFF", kValue, kSound, 180, 50, kLayerSettings);
    button(s, "volupbtn", "TURN ON", menu("VolUp"), kSwitch, kSound, 220, 64, kLayerSettings);
    button(s, "volDownbtn", "TURN OFF", menu("Voldown"), kSwitch, kSound, 220, 64, kLayerSettings);
    label(s, "MusicLabel", "MUSIC", kName, kMusic, 240, 50, kLayerSettings);
    label(s, "musicon", "ON", kValue, kMusic, 180, 50, kLayerSettings);
    label(s, "musicoff", "OFF", kValue, kMusic, 180, 50, kLayerSettings);
    button(s, "Musupbtn", "TURN ON", menu("MusUp"), kSwitch, kMusic, 220, 64, kLayerSettings);
    button(s, "MusDownbtn", "TURN OFF", menu("Musdown"), kSwitch, kMusic, 220, 64, kLayerSettings);

    // Quality and the control scheme, stored as the pause menu stores them.
    auto settings = [](const std::string& op) { return bl::on_click("MenuSettings", op); };
    label(s, "MenuQualityLabel", "QUALITY", kName, kQuality, 240, 50, kLayerSettings);
    label(s, "MenuQualHigh", "HIGH", kValue, kQuality, 180, 50, kLayerSettings).active(false);
    label(s, "MenuQualLow", "LOW", kValue, kQuality, 180, 50, kLayerSettings);
    button(s, "MenuQualityUp", "SET HIGH", settings("QualityUp"), kSwitch, kQuality, 220, 64, kLayerSettings);
    button(s, "MenuQualityDown", "SET LOW", settings("QualityDown"), kSwitch, kQuality, 220, 64,
           kLayerSettings)
        .active(false);
    label(s, "MenuControlsLabel", "CONTROLS", kName, kControls, 240, 50, kLayerSettings);
    label(s, "MenuControlsText", "BUTTON", kValue, kControls, 180, 50, kLayerSettings);
    button(s, "MenuControlNext", "CHANGE", settings("NextControls"), kSwitch, kControls, 220, 64,
           kLayerSettings);
    // The consent dialog again, over this one; it comes back here when confirmed.
    label(s, "PrivacyLabel", "ADS", kName, kPrivacy, 240, 50, kLayerSettings);
    label(s, "PrivacyText", "", kValue, kPrivacy, 230, 50, kLayerSettings, 0.85f);
    button(s, "PrivacyBtn", "PRIVACY", settings("Privacy"), kSwitch, kPrivacy, 220, 64, kLayerSettings);

    auto close =
        wired_button(s, "SettingsClose", "CLOSE", {}, {"Settings"}, {}, 0.5f, 0.87f, 220, 70, kLayerSettings);
    keys(close, {bl::key::Escape, bl::key::Return});
}

/// The settings' own component, once the consent dialog it reopens exists.
void add_menu_settings(bl::SceneBuilder& b) {
    b.object("MenuSettings")
        .add("MenuSettings")
        .set("qualhigh", bl::ref("MenuQualHigh"))
        .set("quallow", bl::ref("MenuQualLow"))
        .set("qualup", bl::ref("MenuQualityUp"))
        .set("qualdown", bl::ref("MenuQualityDown"))
        .set("ControlsText", bl::ref("MenuControlsText"))
        .set("PrivacyText", bl::ref("PrivacyText"))
        .set("Consent", bl::ref("ConsentDialog"));
}

void add_more_games(bl::SceneBuilder& b) {
    auto bar = b.object("MoreGames");
    place(bar, 0.12f, 0.94f, 300, 60, kLayerShowroom);
    button(bar, "MoreGamesBtn", "MORE GAMES",
           menu("MoreGame", {std::string("https://play.google.com/store/apps/developer?id=Brisklane+Games")}),
           0.08f, 0.94f, 180, 56, kLayerShowroom);
    button(bar, "RateUsBtn", "RATE US",
           menu("MoreGame",
                {std::string("https://play.google.com/store/apps/details?id=com.brisklane.carstunts")}),
           0.235f, 0.94f, 150, 56, kLayerShowroom);
}

void add_quit(bl::SceneBuilder& b) {
    auto q = panel(b, "quit", kLayerQuit, true);
    q.active(false);
    label(q, "QuitText", "QUIT THE GAME?", 0.5f, 0.40f, 600, 70, kLayerQuit, 1.5f);
    button(q, "QuitYes", "YES", menu("quityes"), 0.40f, 0.58f, 200, 80, kLayerQuit);
    auto no = wired_button(q, "QuitNo", "NO", {}, {"quit"}, {}, 0.60f, 0.58f, 200, 80, kLayerQuit);
    keys(no, {bl::key::Escape, bl::key::Return});
}

void add_loading_screens(bl::SceneBuilder& b) {
    // Its backdrop is on top of every menu button and takes their clicks:
    // while the level loads no second load can be started.
    auto ls = panel(b, "LoadingScreen", kLayerLoading, true);
    ls.active(false);
    label(ls, "LoadingText", "LOADING...", 0.5f, 0.45f, 400, 60, kLayerLoading, 1.4f);
    auto back = ls.child("LoadingBarBack");
    back.add("Image").set("color", bl::Color{0.2f, 0.2f, 0.22f, 1});
    place(back, 0.5f, 0.58f, 700, 28, kLayerLoading);
    auto bar = ls.child("loading");
    bar.add("Image").set("fillAmount", 0.0f).set("color", bl::Color{0.95f, 0.75f, 0.1f, 1});
    place(bar, 0.5f, 0.58f, 700, 28, kLayerLoading);

    auto ad = panel(b, "loading_advert_panel", kLayerAdvert, true);
    ad.active(false);
    label(ad, "LoadingAdvertText", "LOADING ADVERT...", 0.5f, 0.5f, 600, 60, kLayerAdvert, 1.3f);
}

}  // namespace

bl::SceneData main_menu() {
    bl::SceneBuilder b("MainMenu");

    std::vector<std::string> cars = add_showroom(b);
    auto music = b.object("MusAud");
    music.add("AudioSource")
        .set("clip", bl::make_clip("music"))
        .set("loop", true)
        .set("playOnAwake", true)
        .set("volume", 1.0f);
    auto clicks = b.object("SounAud");
    clicks.add("AudioSource").set("clip", bl::make_clip("click")).set("volume", 1.0f);

    auto coin_label = b.object("CoinsLabel");
    coin_label.add("Text").set("text", "COINS");
    place(coin_label, 0.90f, 0.025f, 120, 24, kLayerCoins, 0.7f);
    auto coins = b.object("TotalScore");
    coins.add("Text").set("text", "0");
    // Over the mode panels too: the balance stays in sight until the level loads.
    place(coins, 0.90f, 0.065f, 220, 44, kLayerCoins, 1.3f);

    std::vector<std::string> sheets, badges;
    add_car_select(b, sheets, badges);
    add_mode_select(b);
    std::vector<std::string> gt_best, mr_best;
    std::vector<std::string> gt_locks = add_level_panel(b, "ModeGTLevels", "GT", "GTModeLevel", gt_best);
    std::vector<std::string> mr_locks = add_level_panel(b, "ModeMRLevels", "MR", "MRModeLevel", mr_best);
    add_settings(b);
    add_more_games(b);
    add_quit(b);
    add_loading_screens(b);

    std::vector<int> prices(kPrices.begin(), kPrices.end());
    bl::Value::List values;
    for (int p : prices) values.push_back(p);

    auto mm = b.object("MainMenuManager");
    mm.add("MainMenuManager")
        .set("CarSelect", bl::ref("CarSelect"))
        .set("ModeSelect", bl::ref("ModeSelect"))
        .set("ModeGTLevels", bl::ref("ModeGTLevels"))
        .set("ModeMRLevels", bl::ref("ModeMRLevels"))
        .set("BuyBtn", bl::ref("BuyBtn"))
        .set("SelectBtn", bl::ref("SelectBtn"))
        .set("Settings", bl::ref("Settings"))
        .set("volon", bl::ref("volon"))
        .set("voloff", bl::ref("voloff"))
        .set("musicon", bl::ref("musicon"))
        .set("musicoff", bl::ref("musicoff"))
        .set("LoadingScreen", bl::ref("LoadingScreen"))
        .set("quit", bl::ref("quit"))
        .set("loading_advert_panel", bl::ref("loading_advert_panel"))
        .set("Cam", bl::ref("Cam"))
        .set("pivot", bl::ref("pivot"))
        .set("LevelLocksGt", bl::names(gt_locks))
        .set("LevelLocksMR", bl::names(mr_locks))
        .set("loading", bl::ref("loading"))
        .set("cars", bl::names(cars))
        .set("carspecs", bl::names(sheets))
        .set("btnclick", bl::make_clip("click"))
        .set("MusAud", bl::ref("MusAud"))
        .set("SounAud", bl::ref("SounAud"))
        .set("Values", std::move(values))
        .set("TotalScore", bl::ref("TotalScore"))
        .set("CarValue", bl::ref("CarValue"))
        .set("NextButton", bl::ref("NextButton"))
        .set("PrevButton", bl::ref("PrevButton"))
        .set("volupbtn", bl::ref("volupbtn"))
        .set("volDownbtn", bl::ref("volDownbtn"))
        .set("Musupbtn", bl::ref("Musupbtn"))
        .set("MusDownbtn", bl::ref("MusDownbtn"))
        .set("GTBestTimes", bl::names(gt_best))
        .set("MRBestTimes", bl::names(mr_best));

    b.object("ShowroomAnswers")
        .add("ShowroomAnswers")
        .set("NotEnough", bl::ref("NotEnoughCoins"))
        .set("Owned", bl::ref("OwnedLabel"))
        .set("PriceTexts", bl::names({"PriceLabel", "CarValue"}))
        .set("BuyButton", bl::ref("BuyBtn"))
        .set("SelectedBadges", bl::names(badges));

    add_menu_ads_objects(b);
    add_menu_settings(b);
    add_menu_promo_objects(b, *b.existing("CarSelect"), *b.existing("quit"));
    return std::move(b).build();
}

}  // namespace scenes
