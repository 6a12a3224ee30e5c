#include <string>
#include <vector>

#include "platform/render/mesh_shape.h"
#include "scenes/car_specs.h"
#include "scenes/course_file.h"
#include "scenes/courses.h"
#include "scenes/courses_scene.h"
#include "scenes/level_courses.h"
#include "scenes/scenes.h"
#include "scenes/ui_objects.h"

namespace scenes {

namespace {

// Screen layout at the 1280 x 720 reference: anchors are fractions of the
// screen (0,0 top left), sizes reference pixels; a panel's members are placed
// around their panel. The layers are the shared order (ui_objects.h).
constexpr int kHudLayer = layer::hud;
constexpr int kNoticeLayer = layer::notice;
constexpr int kPanelLayer = layer::panel;
constexpr int kLoadingLayer = layer::loading;

// The rows of the results panels: each notice has its own, where no button is.
constexpr float kPanelNoticeRow = 0.80f;  // "NO VIDEO AVAILABLE", on either panel

using Obj = bl::SceneBuilder::Obj;

Obj panel(bl::SceneBuilder& b, const std::string& name, float w, float h, int layer, float ax = 0.5f,
          float ay = 0.5f) {
    auto o = b.object(name).active(false);
    place(o, ax, ay, w, h, layer);
    o.add("Image").set("color", bl::Color{0.05f, 0.07f, 0.12f, 0.82f});
    return o;
}

/// A button with a label, calling `op` on the level controller (or nothing when `op` is empty).
Obj level_button(Obj& parent, const std::string& name, const std::string& label, const std::string& op,
                 float ax, float ay, float w, float h, int layer) {
    return button(parent, name, label, op.empty() ? bl::Value{} : bl::on_click("GameManager", op), ax, ay, w,
                  h, layer);
}

/// The level objects by level index. A course from a file stands in for
/// every level of both modes, so whichever level the keys choose, it plays.
std::vector<std::string> level_names(CourseMode mode, const CourseData* file) {
    std::vector<std::string> out;
    out.reserve(kLevelsPerMode);
    for (int k = 0; k < kLevelsPerMode; ++k)
        out.push_back(file ? std::string(kFileCourseLevel) : level_name(mode, k));
    return out;
}

std::vector<std::string> car_names() {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < kCarSpecs.size(); ++k) out.push_back("Car_" + std::to_string(k));
    return out;
}

Obj add_controller(bl::SceneBuilder& b, const CourseData* file, bool watching) {
    auto click = b.object("ClickSound").active(false);
    click.add("AudioSource").set("clip", bl::make_clip("click")).set("playOnAwake", true).set("volume", 1.0f);
    auto gm = b.object("GameManager");
    gm.add("GameManager")
        .set("GTLevels", bl::names(level_names(CourseMode::GT, file)))
        .set("MRLevels", bl::names(level_names(CourseMode::MR, file)))
        .set("cars", bl::names(car_names()))
        .set("PauseMenu", bl::ref("PauseMenu"))
        .set("Controlls", bl::ref("Controlls"))
        .set("FailedMenu", bl::ref("FailedMenu"))
        .set("SuccessMenu", bl::ref("SuccessMenu"))
        .set("OneChancePanel", bl::ref("OneChancePanel"))
        .set("LoadingScreen", bl::ref("LoadingScreen"))
        .set("adnotavalaible", bl::ref("AdNotAvailable"))
        .set("added3x", bl::ref("Added3x"))
        .set("loading_advert_panel", bl::ref("LoadingAdvertPanel"))
        .set("loading", bl::ref("LoadingBar"))
        .set("ModeGT", bl::ref("ModeGT"))
        .set("ModeMR", bl::ref("ModeMR"))
        .set("loadingadvert", bl::ref("LoadingAdvert"))
        .set("failedrevivePanel", bl::ref("RevivePanel"))
        .set("Level", bl::ref("LevelText"))
        .set("netearning", bl::ref("NetEarningText"))
        .set("TimeReward", bl::ref("TimeRewardText"))
        .set("Earning", bl::ref("EarningText"))
        .set("qualhigh", bl::ref("QualHigh"))
        .set("quallow", bl::ref("QualLow"))
        .set("ControlsText", bl::ref("ControlsText"))
        .set("failedtimertext", bl::ref("ReviveTimerText"))
        .set("Starttime", false)
        .set("reward", bl::ref("Reward3xButton"))
        .set("audclick", bl::ref("ClickSound"))
        .set("qualup", bl::ref("QualityUpButton"))
        .set("qualdown", bl::ref("QualityDownButton"))
        .set("controlnext", bl::ref("ControlNextButton"))
        .set("controlback", bl::ref("ControlBackButton"))
        .set("_text", bl::ref("TimerText"))
        // The level clock of every level: 0 minutes 59 seconds.
        .set("seconds", 59.0f)
        .set("minutes", 0.0f)
        .set("secs", 5.0f)
        .set("secsImage", bl::ref("ReviveRing"))
        .set("courseFromFile", file != nullptr)
        .set("replayWatch", watching)
        .set("RunTime", bl::ref("RunTimeText"))
        .set("NewRecord", bl::ref("NewRecordNotice"));
    return gm;
}

/// The laid-out courses' hashes, for the run's replays.
struct Layouts {
    std::vector<std::string> gt, mr;
    std::string file;
};

void add_ghost(bl::SceneBuilder& b, const std::vector<bl::Color>& paint) {
    bl::Value::List colours;
    for (const bl::Color& c : paint) colours.push_back(c);
    auto ghost = b.object("Ghost");
    ghost.add("GhostCar")
        .set("body", bl::ref("GhostBody"))
        .set("paint", std::move(colours))
        .set("alpha", 0.4f)
        .set("Label", bl::ref("GhostButton"));
    auto body = ghost.child("GhostBody").active(false).at(kStartPosition);
    body.add("MeshShape")
        .set("kind", static_cast<int>(bl::MeshShape::Kind::Car))
        .set("size", bl::Vec3{1.9f, 1.3f, 4.3f})
        .set("offset", bl::Vec3{0, -0.1f, 0})
        .set("color", bl::Color{1, 1, 1, 0.4f});
}

Layouts add_world(bl::SceneBuilder& b, const LevelCourses& courses) {
    // After the controller in scene order: it starts once the chosen car is active.
    auto cam = b.object("Camera").at({0, 4.3f, -8});
    cam.add("SmoothFollow").set("distance", 8.0f).set("height", 3.5f);
    cam.add("PlayerCamera");

    auto spawner = b.object("Spawner").tag("Spawner").at(kStartPosition);
    (void)spawner;

    auto starter = b.object("Starter");
    starter.add("StarterScript")
        .set("Three", bl::ref("CountThree"))
        .set("two", bl::ref("CountTwo"))
        .set("one", bl::ref("CountOne"))
        .set("go", bl::ref("CountGo"))
        .set("Controlls", bl::ref("Controlls"))
        .set("MainCam", bl::ref("Camera"));

    for (std::size_t k = 0; k < kCarSpecs.size(); ++k) {
        const CarSpec& s = kCarSpecs[k];
        auto car = b.object("Car_" + std::to_string(k)).tag("Player").active(false).at(kStartPosition);
        car.add("CarManager").set("Cam", bl::ref("Camera"));
        car.add("Rigidbody").set("mass", s.mass_kg).set("isKinematic", false);
        car.add("VehicleController")
            .set("maxMotorTorque", s.maxMotorTorque)
            .set("topSpeed", s.top_speed_ms())
            .set("grip", s.grip)
            .set("maxSteerAngle", s.maxSteerAngle);
        car.add("BoxCollider").set("size", bl::Vec3{1.9f, 1.3f, 4.3f}).set("center", bl::Vec3{0, -0.1f, 0});
        car.add("MeshShape")
            .set("kind", static_cast<int>(bl::MeshShape::Kind::Car))
            .set("size", bl::Vec3{1.9f, 1.3f, 4.3f})
            .set("offset", bl::Vec3{0, -0.1f, 0})
            .set("color", s.color)
            .set("variant", static_cast<int>(k));
        car.add("forcee");
    }

    std::vector<bl::Color> paint;
    paint.reserve(kCarSpecs.size());
    for (const CarSpec& s : kCarSpecs) paint.push_back(s.color);
    add_ghost(b, paint);
    Layouts layouts;
    if (const CourseData* file = courses.from_file()) {
        // Shown from the start: with no mode chosen the controller leaves it so.
        layouts.file = add_level_objects(b, std::string(kFileCourseLevel), *file, true, paint);
        return layouts;
    }
    // Every level starts hidden: the controller shows the one of the chosen mode.
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR})
        for (int k = 0; k < kLevelsPerMode; ++k)
            (mode == CourseMode::GT ? layouts.gt : layouts.mr)
                .push_back(add_level_objects(b, level_name(mode, k), courses.shipped().level(mode, k), false,
                                             paint));
    return layouts;
}

void add_hud(bl::SceneBuilder& b, const CourseData* file, bool watching) {
    auto hud = b.object("HUD");
    place(hud, 0.5f, 0.5f, 1280, 720, kHudLayer);
    if (file) {
        // A course from a file shows its name where a level shows its number;
        // the controller still writes the number into the hidden text.
        label(hud, "CourseNameText", file->name, 0.2f, 0.05f, 460, 40, kHudLayer);
        label(hud, "LevelText", "1", 0.13f, 0.05f, 60, 40, kHudLayer, 1.4f).active(false);
    } else {
        label(hud, "LevelLabel", "LEVEL", 0.06f, 0.05f, 120, 40, kHudLayer);
        label(hud, "LevelText", "1", 0.13f, 0.05f, 60, 40, kHudLayer, 1.4f);
    }
    label(hud, "TimerText", "00:59", 0.5f, 0.06f, 180, 56, kHudLayer, 1.8f);
    auto speed = label(hud, "SpeedText", "0 KM/H", 0.1f, 0.12f, 220, 44, kHudLayer, 1.3f);
    speed.add("Speedometer").set("text", bl::ref("SpeedText"));
    // Whichever mode the keys name, a course from a file is of its own mode.
    const char* gt_label = file && file->mode == CourseMode::MR ? "MR MODE" : "GT MODE";
    const char* mr_label = file && file->mode == CourseMode::GT ? "GT MODE" : "MR MODE";
    label(hud, "ModeGT", gt_label, 0.8f, 0.05f, 160, 40, kHudLayer);
    label(hud, "ModeMR", mr_label, 0.8f, 0.05f, 160, 40, kHudLayer).active(false);
    auto pause = level_button(hud, "PauseButton", "II", "PauseBtn", 0.95f, 0.07f, 72, 72, kHudLayer);
    keys(pause, {bl::key::Escape, 'p'});

    // On-screen driving controls; the input layer reads the buttons, which call
    // nothing. Each lights up while its key is held. A replay being watched
    // drives itself: nothing to press.
    auto ctl = b.object("Controlls").active(false);
    place(ctl, 0.5f, 0.5f, 1280, 720, kHudLayer);
    if (watching) {
        label(hud, "ReplayLabel", "REPLAY", 0.8f, 0.105f, 200, 32, kHudLayer, 1.1f);
    } else {
        auto left = level_button(ctl, "SteerLeftButton", "<", "", 0.08f, 0.85f, 130, 130, kHudLayer);
        keys(left, {bl::key::Left});
        auto right = level_button(ctl, "SteerRightButton", ">", "", 0.2f, 0.85f, 130, 130, kHudLayer);
        keys(right, {bl::key::Right});
        auto brake = level_button(ctl, "BrakeButton", "BRAKE", "", 0.8f, 0.85f, 130, 130, kHudLayer);
        keys(brake, {bl::key::Down});
        auto gas = level_button(ctl, "AccelerateButton", "GAS", "", 0.92f, 0.85f, 130, 130, kHudLayer);
        keys(gas, {bl::key::Up});
        auto reset =
            level_button(ctl, "CarResetButton", "RESET CAR", "Carreset", 0.5f, 0.92f, 200, 60, kHudLayer);
        keys(reset, {'r'});
    }

    // The countdown, centred and large: a notice, so a panel (the pause menu) covers it.
    label(b, "CountThree", "3", 0.5f, 0.4f, 300, 200, kNoticeLayer, 5).active(false);
    label(b, "CountTwo", "2", 0.5f, 0.4f, 300, 200, kNoticeLayer, 5).active(false);
    label(b, "CountOne", "1", 0.5f, 0.4f, 300, 200, kNoticeLayer, 5).active(false);
    label(b, "CountGo", "GO!", 0.5f, 0.4f, 400, 200, kNoticeLayer, 5).active(false);
}

/// A results or pause panel: a card over a backdrop that dims the race and
/// keeps the HUD's buttons from the player while the panel is up.
Obj results_panel(bl::SceneBuilder& b, const std::string& name, float w, float h) {
    auto p = panel(b, name, w, h, kPanelLayer);
    backdrop(p, name + "Backdrop", kPanelLayer - 1);
    return p;
}

void add_menus(bl::SceneBuilder& b, const CourseData* file, bool watching) {
    // Watching a replay began outside the menus: its garage button leaves.
    const char* garage = watching ? "QUIT" : "GARAGE";
    auto pause = results_panel(b, "PauseMenu", 640, 620);
    label(pause, "PauseTitle", "PAUSED", 0.5f, 0.135f, 400, 60, kPanelLayer, 1.6f);
    auto resume = level_button(pause, "ResumeButton", "RESUME", "Resume", 0.5f, 0.24f, 300, 64, kPanelLayer);
    keys(resume, {bl::key::Escape, 'p', bl::key::Return});
    level_button(pause, "PauseRetryButton", "RETRY", "BtnRetry", 0.4f, 0.34f, 220, 64, kPanelLayer);
    level_button(pause, "PauseGarageButton", garage, "Garage", 0.6f, 0.34f, 220, 64, kPanelLayer);
    label(pause, "ControlsLabel", "CONTROLS", 0.5f, 0.435f, 300, 40, kPanelLayer);
    level_button(pause, "ControlBackButton", "<", "ControlsDown", 0.38f, 0.51f, 64, 64, kPanelLayer);
    label(pause, "ControlsText", "BUTTON", 0.5f, 0.51f, 220, 64, kPanelLayer, 1.2f);
    level_button(pause, "ControlNextButton", ">", "Controlsup", 0.62f, 0.51f, 64, 64, kPanelLayer);
    // What steers with the scheme chosen, in the words of the device at hand
    // (the desktop front end fills it in: the mouse, a stick, the keys).
    label(pause, "ControlsHint", "", 0.5f, 0.575f, 580, 30, kPanelLayer, 0.75f);
    label(pause, "QualityLabel", "QUALITY", 0.5f, 0.64f, 300, 40, kPanelLayer);
    level_button(pause, "QualityDownButton", "<", "QualityDown", 0.38f, 0.715f, 64, 64, kPanelLayer);
    label(pause, "QualHigh", "HIGH", 0.5f, 0.715f, 220, 64, kPanelLayer, 1.2f);
    label(pause, "QualLow", "LOW", 0.5f, 0.715f, 220, 64, kPanelLayer, 1.2f);
    level_button(pause, "QualityUpButton", ">", "QualityUp", 0.62f, 0.715f, 64, 64, kPanelLayer);
    // The ghost of the best run: on or off, kept.
    button(pause, "GhostButton", "GHOST ON", bl::on_click("Ghost", "ToggleGhost"), 0.5f, 0.815f, 260, 56,
           kPanelLayer);

    // The failed menu opens its revive offer with it (ReviveOffer); the offer's
    // countdown gives the player 5 s of game time to ask for the advertisement.
    auto failed = results_panel(b, "FailedMenu", 720, 600);
    if (!watching) failed.add("ReviveOffer");
    label(failed, "FailedTitle", watching ? "END OF REPLAY" : "LEVEL FAILED", 0.5f, 0.17f, 500, 70,
          kPanelLayer, 1.8f);
    // What ended the attempt that failed the level, under the title.
    label(failed, "FailedReason", "", 0.5f, 0.25f, 440, 40, kPanelLayer, 1.2f);
    auto offer = failed.child("RevivePanel").active(false);
    place(offer, 0.5f, 0.41f, 520, 220, kPanelLayer + 1);
    level_button(offer, "ReviveButton", "REVIVE - WATCH A VIDEO", "revivevideoad", 0.5f, 0.34f, 420, 70,
                 kPanelLayer + 1);
    // The ring and its count sit under the button, clear of it.
    auto ring = offer.child("ReviveRing");
    place(ring, 0.5f, 0.47f, 80, 80, kPanelLayer + 1);
    ring.add("Image").set("fillAmount", 5.0f / 6.0f).set("color", bl::Color{0.2f, 0.85f, 0.4f, 1});
    label(offer, "ReviveTimerText", "05", 0.5f, 0.47f, 80, 80, kPanelLayer + 2, 1.2f);
    auto retry = level_button(failed, "FailedRetryButton", watching ? "WATCH AGAIN" : "RETRY", "BtnRetry",
                              0.4f, 0.66f, 240, 64, kPanelLayer);
    keys(retry, {bl::key::Return});
    level_button(failed, "FailedGarageButton", garage, "Garage", 0.6f, 0.66f, 240, 64, kPanelLayer);

    auto success = results_panel(b, "SuccessMenu", 720, 600);
    label(success, "SuccessTitle", file ? "COURSE COMPLETE" : "LEVEL COMPLETE", 0.5f, 0.145f, 520, 70,
          kPanelLayer, 1.8f);
    // The run's time and the level's best, and a badge when it beat it.
    label(success, "RunTimeText", "TIME 00:00.00", 0.5f, 0.225f, 600, 40, kPanelLayer, 1.15f);
    auto record = success.child("NewRecordNotice").active(false);
    place(record, 0.5f, 0.277f, 240, 34, kPanelLayer + 1);
    record.add("Image").set("color", bl::Color{0.85f, 0.62f, 0.1f, 0.95f});
    label(record, "NewRecordText", "NEW RECORD", 0.5f, 0.277f, 230, 34, kPanelLayer + 1);
    // A replay watched was paid for when it was driven: no amounts to show.
    label(success, "TimeRewardLabel", "TIME BONUS", 0.42f, 0.335f, 260, 40, kPanelLayer).active(!watching);
    label(success, "TimeRewardText", "0", 0.6f, 0.335f, 140, 40, kPanelLayer).active(!watching);
    label(success, "NetEarningLabel", "LEVEL REWARD", 0.42f, 0.385f, 260, 40, kPanelLayer).active(!watching);
    label(success, "NetEarningText", "0", 0.6f, 0.385f, 140, 40, kPanelLayer).active(!watching);
    label(success, "EarningLabel", "TOTAL", 0.42f, 0.44f, 260, 44, kPanelLayer, 1.2f).active(!watching);
    label(success, "EarningText", "0", 0.6f, 0.44f, 140, 44, kPanelLayer, 1.2f).active(!watching);
    // Its own row between the total and the 3x button: it shows while the
    // panel's buttons are in use, so it covers none of them.
    auto added = success.child("Added3x").active(false);
    place(added, 0.5f, 0.49f, 520, 36, kPanelLayer + 1);
    added.add("Image").set("color", bl::Color{0.12f, 0.45f, 0.2f, 0.9f});
    label(added, "Added3xText", "3X COINS ADDED!", 0.5f, 0.49f, 500, 36, kPanelLayer + 1, 1.1f);
    // A course from a file pays nothing, so there is nothing to triple; and
    // it has no next level: the player may drive it again instead.
    level_button(success, "Reward3xButton", "3X COINS - WATCH A VIDEO", "threeXReward", 0.5f, 0.567f, 460, 62,
                 kPanelLayer)
        .active(!file && !watching);
    if (watching) {
        auto again = level_button(success, "NextButton", "WATCH AGAIN", "BtnRetry", 0.4f, 0.665f, 240, 62,
                                  kPanelLayer);
        keys(again, {bl::key::Return});
    } else if (file) {
        label(success, "NoCoinsText", "A COURSE FROM A FILE PAYS NO COINS", 0.5f, 0.567f, 560, 44,
              kPanelLayer);
        auto again =
            level_button(success, "NextButton", "PLAY AGAIN", "BtnRetry", 0.4f, 0.665f, 240, 62, kPanelLayer);
        keys(again, {bl::key::Return});
    } else {
        // Three in the row: the same level again to chase its record, the next, the garage.
        level_button(success, "PlayAgainButton", "PLAY AGAIN", "BtnPlayAgain", 0.32f, 0.665f, 210, 62,
                     kPanelLayer);
        auto next = level_button(success, "NextButton", "NEXT LEVEL", "BtnNextLevel", 0.5f, 0.665f, 210, 62,
                                 kPanelLayer);
        keys(next, {bl::key::Return});
        level_button(success, "SuccessGarageButton", garage, "Garage", 0.68f, 0.665f, 210, 62, kPanelLayer);
        return;
    }
    level_button(success, "SuccessGarageButton", garage, "Garage", 0.6f, 0.665f, 240, 62, kPanelLayer);
}

/// A short notice of the level's HUD in its row (kNoticeRows).
Obj hud_notice(bl::SceneBuilder& b, const std::string& name, const std::string& text, int row,
               float font = 1.4f) {
    const float y = kNoticeRows[row];
    auto n = panel(b, name, 560, 70, kNoticeLayer, 0.5f, y);
    label(n, name + "Text", text, 0.5f, y, 540, 64, kNoticeLayer, font);
    return n;
}

void add_notices(bl::SceneBuilder& b) {
    hud_notice(b, "OneChancePanel", "ONE MORE CHANCE!", 1);

    // The notice that no advertisement is available shows over the failed
    // menu or the success screen, in the row both keep free for it; placed
    // as their member, so it stays in that row at any window shape.
    auto row = b.object("PanelNotices");
    place(row, 0.5f, 0.5f, 720, 600, kPanelLayer + 3);
    auto noad = row.child("AdNotAvailable").active(false);
    place(noad, 0.5f, kPanelNoticeRow, 620, 48, kPanelLayer + 3);
    noad.add("Image").set("color", bl::Color{0.45f, 0.12f, 0.1f, 0.9f});
    label(noad, "AdNotAvailableText", "NO VIDEO AVAILABLE RIGHT NOW", 0.5f, kPanelNoticeRow, 600, 48,
          kPanelLayer + 3);

    auto loading = panel(b, "LoadingScreen", 1280, 720, kLoadingLayer);
    label(loading, "LoadingTitle", "LOADING...", 0.5f, 0.45f, 500, 80, kLoadingLayer, 1.6f);
    auto bar = loading.child("LoadingBar");
    place(bar, 0.5f, 0.6f, 700, 28, kLoadingLayer);
    bar.add("Image").set("fillAmount", 0.0f).set("color", bl::Color{0.25f, 0.8f, 0.35f, 1});

    auto advert = panel(b, "LoadingAdvertPanel", 1280, 720, kLoadingLayer + 2);
    label(advert, "LoadingAdvertText", "LOADING ADVERT...", 0.5f, 0.5f, 600, 80, kLoadingLayer + 2, 1.4f);
    auto unused = panel(b, "LoadingAdvert", 1280, 720, kLoadingLayer + 1);
    label(unused, "LoadingAdvertNote", "PLEASE WAIT", 0.5f, 0.5f, 600, 80, kLoadingLayer + 1, 1.4f);
}

void add_music(bl::SceneBuilder& b) {
    // The race has its music too, under the engine and the cues; the level
    // controller's listener volume follows the music switch.
    auto music = b.object("LevelMusic");
    music.add("AudioSource")
        .set("clip", bl::make_clip("music"))
        .set("loop", true)
        .set("playOnAwake", true)
        .set("volume", 0.4f);
}

/// Which keys drive, over the countdown until the player has finished a
/// level: a key cap and what it does, side by side, low on the screen where
/// the driving controls come once the countdown lets the car go.
void add_drive_hint(bl::SceneBuilder& b) {
    constexpr float kY = 0.80f, kKeyY = 0.775f, kWhatY = 0.84f;
    auto hint = panel(b, "DriveHint", 900, 130, kNoticeLayer, 0.5f, kY);
    struct Entry {
        const char* name;
        const char* key;
        const char* what;
        float x, width;
    };
    // The keys of a fresh install; the desktop writes the keys bound.
    constexpr Entry kEntries[] = {
        {"Steer", "LEFT / RIGHT", "STEER", 0.272f, 180},
        {"Gas", "UP", "GAS", 0.405f, 120},
        {"Brake", "DOWN", "BRAKE", 0.514f, 120},
        {"Pause", "ESC / P", "PAUSE", 0.631f, 140},
        {"Help", "F1", "HELP", 0.756f, 110},
    };
    for (const Entry& e : kEntries) {
        const std::string base = std::string("DriveHint_") + e.name;
        auto cap = label(hint, base + "Key", e.key, e.x, kKeyY, e.width, 44, kNoticeLayer, 0.95f);
        cap.add("Image").set("color", bl::Color{0.22f, 0.25f, 0.32f, 0.95f});
        label(hint, base, e.what, e.x, kWhatY, e.width, 30, kNoticeLayer, 0.8f);
    }
    b.object("FirstRaceHint").add("FirstRaceHint").set("hint", bl::ref("DriveHint"));
}

/// What ended an attempt and a passed checkpoint: a short notice in the top
/// row of the HUD's notices, one row above ONE MORE CHANCE!.
void add_run_notices(bl::SceneBuilder& b) {
    hud_notice(b, "RunNotice", "", 0, 1.5f);
    auto sound = b.object("CheckpointSound");
    sound.add("AudioSource").set("clip", bl::make_clip("checkpoint")).set("volume", 0.8f);
    auto notices = b.object("LevelNotices");
    notices.add("LevelNotices")
        .set("panel", bl::ref("RunNotice"))
        .set("text", bl::ref("RunNoticeText"))
        .set("checkpointSound", bl::ref("CheckpointSound"))
        .set("failedMenu", bl::ref("FailedMenu"))
        .set("failedReason", bl::ref("FailedReason"));
}

}  // namespace

bl::SceneData gameplay(const LevelCourses& courses) {
    bl::SceneBuilder b{std::string(kLevelScene)};
    const CourseData* file = courses.from_file();
    const bool watching = courses.watching();
    // Component references resolve against objects already built, so the
    // screens come first, then the controller, then the world it sets up.
    add_hud(b, file, watching);
    add_menus(b, file, watching);
    add_notices(b);
    add_run_notices(b);
    add_drive_hint(b);
    Obj gm = add_controller(b, file, watching);
    const Layouts layouts = add_world(b, courses);
    // After the controller on its object: it starts once the level is chosen.
    auto& run = gm.add("LevelReplay");
    run.set("GTLayouts", bl::Value::List(layouts.gt.begin(), layouts.gt.end()))
        .set("MRLayouts", bl::Value::List(layouts.mr.begin(), layouts.mr.end()));
    if (file)
        run.set("courseHash", course_content_hash(*file))
            .set("courseLayout", layouts.file)
            .set("courseText", format_course(*file));
    add_music(b);
    return std::move(b).build();
}

}  // namespace scenes
