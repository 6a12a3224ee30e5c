/*
 * Runs the whole app on its main menu and checks what a player would see, hear and open there.
 * MenuRun writes preferences, starts the menu scene and steps one frame; a test then finds scene
 * objects by name or calls the live controller, and reads the outcome from those objects, from the
 * engine's record of started clips and opened links, or from the preference store. One test
 * inspects the scene data without an app, and the last one runs the executable twice over one data
 * directory, so that what carries over has to come from disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "game/menu/main_menu_manager.h"
#include "game/state/pref_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/render/mesh_shape.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "scenes/car_specs.h"
#include "scenes/scenes.h"

namespace {

namespace keys = game::keys;

/// The real app over a fresh temporary data directory, started on the menu.
struct MenuRun {
    app::App app{app::AppOptions{}};

    // The preferences go in before start() because the menu reads them while it starts: a car id
    // set here decides which car is shown. The one frame afterwards gives the scene a step before
    // a test looks at it.
    explicit MenuRun(const std::vector<std::pair<std::string_view, int>>& prefs = {}) {
        app.engine().log().set_echo(false);
        for (auto& [k, v] : prefs) app.prefs().set_int(k, v);
        app.start("MainMenu");
        frames(1);
    }
    bl::Engine& engine() { return app.engine(); }
    void frames(int n) {
        // The step is a fixed 1/60 s handed to the engine, not measured time, so a run doesn't
        // depend on the speed of the machine.
        for (int i = 0; i < n; ++i) app.engine().run_frame(1.0 / 60);
    }
    // Looks the controller up afresh on each call. A reference kept across a scene load would
    // point to a destroyed controller, so call this again after one.
    MainMenuManager& menu() {
        MainMenuManager* m = MainMenuManager::Instance.get();
        if (!m) throw std::runtime_error("no live menu controller");
        return *m;
    }
    bl::SceneObject& obj(std::string_view name) {
        // The lookup has to find inactive objects as well, since shown() asks about hidden ones.
        // An unknown name throws, so a misspelt name can't pass for a hidden object.
        bl::SceneObject* o = engine().find_any(name);
        if (!o) throw std::runtime_error("no object " + std::string(name));
        return *o;
    }
    bool shown(std::string_view name) { return obj(name).active_self(); }
    /// Clips started since the last call, as "SOURCE CLIP".
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        // The exchange leaves an empty list behind, which is what limits each call to new clips.
        // The first call after construction therefore also returns what the menu started by
        // itself.
        for (auto& s : std::exchange(engine().audio().started, {})) out.push_back(s.source + " " + s.clip);
        return out;
    }
};

TEST(MenuScene, BuildsWithoutErrorsAndPublishesItsController) {
    MenuRun r;
    EXPECT_EQ(r.engine().scene_name(), "MainMenu");
    EXPECT_TRUE(r.engine().scene_errors().empty()) << r.engine().scene_errors().front();
    ASSERT_NE(MainMenuManager::Instance.get(), nullptr);
    EXPECT_NE(r.menu().loading_advert_panel, nullptr);
    EXPECT_FALSE(r.menu().loading_advert_panel->active_self());

    // A second load publishes the new controller, not the destroyed one.
    std::weak_ptr<const void> first = r.menu().life_token();
    r.engine().load_scene("MainMenu");
    r.frames(1);
    // The token tells that the first controller is really gone. Comparing addresses would not do,
    // because the new controller may be placed where the old one was.
    EXPECT_TRUE(first.expired());
    ASSERT_NE(MainMenuManager::Instance.get(), nullptr);
    EXPECT_TRUE(r.menu().alive());
    EXPECT_TRUE(r.menu().started());
}

TEST(MenuScene, ASecondControllerLeavesTheSlotToTheLiveOne) {
    MenuRun r;
    // Kept as a plain pointer for comparison only; it is not followed after the object is
    // destroyed below.
    MainMenuManager* live = &r.menu();
    // A bare controller (no scene fields at all) must start without harm.
    auto& extra = r.engine().create_object("Extra");
    extra.add_component<MainMenuManager>();
    r.engine().run_start_steps();
    r.frames(2);
    EXPECT_EQ(MainMenuManager::Instance.get(), live);
    r.engine().destroy(r.obj("MainMenuManager"));
    // The slot is emptied, not handed over: the extra controller still exists here, yet Instance
    // reads null, and no frame is run in between to bring that about.
    EXPECT_EQ(MainMenuManager::Instance.get(), nullptr);
}

TEST(MenuScene, NineCarsWithSheetsAndRisingPrices) {
    MenuRun r;
    MainMenuManager& m = r.menu();
    ASSERT_EQ(m.cars.size(), 9u);
    ASSERT_EQ(m.carspecs.size(), 9u);
    ASSERT_EQ(m.Values.size(), 9u);
    EXPECT_EQ(m.Values[0], 0);
    for (std::size_t i = 0; i < 9; ++i) {
        ASSERT_NE(m.cars[i], nullptr);
        EXPECT_EQ(m.cars[i]->name(), "ShowCar_" + std::to_string(i));
        auto* shape = m.cars[i]->get_component<bl::MeshShape>();
        ASSERT_NE(shape, nullptr) << i;
        EXPECT_EQ(shape->kind, bl::MeshShape::Kind::Car) << i;
        EXPECT_EQ(shape->variant, static_cast<int>(i));
        // Every sheet has its four lines of text, and its badge for the car selected.
        ASSERT_NE(m.carspecs[i], nullptr);
        // Every sheet tells the figures that the level scene's car is tuned with.
        const scenes::CarSpec& spec = scenes::kCarSpecs[i];
        std::vector<std::string> lines;
        bool badge = false;
        for (bl::SceneObject* line : m.carspecs[i]->children())
            if (auto* t = line->get_component<bl::Text>()) {
                // The badge is told apart by its name and kept out of the list, so that the
                // remaining texts can be checked by position: name, top speed, acceleration,
                // handling.
                if (line->name().ends_with("_Selected")) badge = t->text == "SELECTED";
                else lines.push_back(t->text);
            }
        EXPECT_TRUE(badge) << "sheet " << i;
        ASSERT_EQ(lines.size(), 4u) << "sheet " << i;
        EXPECT_EQ(lines[0], spec.name);
        // The cast cuts the fraction off, so a speed of 212.7 would have to appear as "212 km/h".
        // The sheet must shorten the figure in the same way.
        EXPECT_NE(lines[1].find(std::to_string(static_cast<int>(spec.top_speed_kmh)) + " km/h"),
                  std::string::npos)
            << lines[1];
        char accel[16];
        // One decimal, as the sheet prints it: 5.24 would give "5.2 s". Sixteen bytes hold such a
        // figure with its unit, and snprintf would cut a longer one short.
        std::snprintf(accel, sizeof accel, "%.1f s", static_cast<double>(spec.accel_0_100_s));
        EXPECT_NE(lines[2].find(accel), std::string::npos) << lines[2];
        EXPECT_NE(lines[3].find(std::to_string(spec.handling) + "/10"), std::string::npos) << lines[3];
        // Prices must rise strictly, so two cars at the same price fail. Car 0 has no predecessor
        // and is checked on its own to cost 0.
        if (i > 0) {
            EXPECT_GT(m.Values[i], m.Values[i - 1]) << i;
        }
    }
    // The first car to buy costs more than the start balance but no more than
    // one finished level on top of it.
    EXPECT_GT(m.Values[1], 1000);
    // With 1000 coins at the start the price has to lie from 1001 to 2000. The purchase in the
    // restart test below pays exactly 2000, the upper end.
    EXPECT_LE(m.Values[1], 2000);
}

TEST(MenuScene, EighteenLocksPerModeEachOverTheNextLevelsButton) {
    MenuRun r;
    MainMenuManager& m = r.menu();
    // The lock lists are held by reference into the live controller, so the scene must not be
    // reloaded while this table is in use.
    struct Mode {
        const std::vector<bl::SceneObject*>& locks;
        const char* prefix;
        const char* handler;
    } modes[] = {{m.LevelLocksGt, "GT", "GTModeLevel"}, {m.LevelLocksMR, "MR", "MRModeLevel"}};
    for (auto& mode : modes) {
        ASSERT_EQ(mode.locks.size(), 18u) << mode.prefix;
        for (int level = 0; level < 19; ++level) {
            auto& btn_obj = r.obj(std::string(mode.prefix) + "Level_" + std::to_string(level));
            auto* btn = btn_obj.get_component<bl::Button>();
            ASSERT_NE(btn, nullptr);
            ASSERT_NE(btn->onClick, nullptr);
            EXPECT_EQ(btn->onClick->object, "MainMenuManager");
            EXPECT_EQ(btn->onClick->op, mode.handler);
            ASSERT_EQ(btn->onClick->args.size(), 1u);
            // get_if gives null when the argument holds another type, so a level number stored as
            // text fails here before it is dereferenced.
            ASSERT_NE(btn->onClick->args[0].get_if<int>(), nullptr);
            EXPECT_EQ(*btn->onClick->args[0].get_if<int>(), level);
            // Level 0 is open from the start and has no lock, which shifts the lists by one: the
            // lock for level 1 is locks[0] and the one for level 18 is locks[17].
            if (level == 0) continue;
            bl::SceneObject* lock = mode.locks[static_cast<std::size_t>(level - 1)];
            ASSERT_NE(lock, nullptr);
            auto* lr = lock->get_component<bl::UiRect>();
            auto* br = btn_obj.get_component<bl::UiRect>();
            ASSERT_TRUE(lr && br);
            // A lock hides its button only if it shares the anchor, is at least as large both ways
            // and lies on a higher layer.
            EXPECT_EQ(lr->anchor, br->anchor) << lock->name();
            EXPECT_GE(lr->size.x, br->size.x);
            EXPECT_GE(lr->size.y, br->size.y);
            EXPECT_GT(lr->layer, br->layer) << lock->name();
        }
    }
}

TEST(MenuScene, EveryUiObjectOfTheMenuHasAPlace) {
    // The menu's own objects come before its controller; the advertising and
    // cross-promotion objects after it are placed by their own subsystems.
    bl::SceneData data = scenes::main_menu();
    auto mm = std::find_if(data.objects.begin(), data.objects.end(),
                           [](const bl::ObjectData& o) { return o.name == "MainMenuManager"; });
    ASSERT_NE(mm, data.objects.end());
    std::set<std::string> ui{"Text", "Image", "RawImage", "Button"};
    for (auto it = data.objects.begin(); it != mm; ++it) {
        // Both flags gather over the whole component list, so it doesn't matter whether UiRect
        // comes before or after the visible component.
        bool is_ui = false, placed = false;
        for (auto& c : it->components) {
            is_ui = is_ui || ui.count(c.cls) > 0;
            placed = placed || c.cls == "UiRect";
        }
        EXPECT_TRUE(!is_ui || placed) << it->name << " has no UiRect";
    }
}

TEST(MenuStart, BrowseButtonsFollowTheCarShown) {
    // The table takes both ends, where one browse button disappears, the cars right beside them,
    // and one from the middle.
    struct Case {
        int car_id;
        bool prev, next;
    } cases[] = {{0, false, true}, {1, true, true}, {4, true, true}, {7, true, true}, {8, true, false}};
    for (auto& c : cases) {
        // Each case needs an app of its own, because the stored car id takes effect when the menu
        // starts.
        MenuRun r({{keys::CarID, c.car_id}});
        EXPECT_EQ(r.menu().ID, c.car_id);
        EXPECT_EQ(r.shown("PrevButton"), c.prev) << c.car_id;
        EXPECT_EQ(r.shown("NextButton"), c.next) << c.car_id;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(r.shown("ShowCar_" + std::to_string(i)), i == c.car_id) << c.car_id << " car " << i;
            EXPECT_EQ(r.shown("CarSpec_" + std::to_string(i)), i == c.car_id) << c.car_id << " sheet " << i;
        }
        // Only car 0 is owned on a fresh installation.
        EXPECT_EQ(r.shown("SelectBtn"), c.car_id == 0);
        // Buy and Select exclude each other: a car that isn't owned can be looked at but offers
        // only its price.
        EXPECT_EQ(r.shown("BuyBtn"), c.car_id != 0);
    }
}

TEST(MenuStart, ACarIdOutsideTheShowroomShowsTheNearestCar) {
    // The key is written only by the browse steps; a store edited by hand
    // must still open the showroom.
    for (int bad : {9, 1000, -2}) {
        // Ids past the end are pulled back to 8 and negative ones up to 0. The value 9 is the
        // first one outside, where a bound that is off by one would show.
        MenuRun r({{keys::CarID, bad}});
        int want = bad < 0 ? 0 : 8;
        EXPECT_EQ(r.menu().ID, want);
        EXPECT_TRUE(r.shown("ShowCar_" + std::to_string(want)));
        EXPECT_EQ(r.menu().CarValue->text, std::to_string(r.menu().Values[static_cast<std::size_t>(want)]));
        EXPECT_EQ(r.app.prefs().get_int(keys::CarID), bad);  // left as found
    }
}

TEST(MenuSound, PlayButtonClicksOnlyWhileTheSoundIsOn) {
    MenuRun r;
    // This also takes the start-up music off the list, so the comparisons below see the clicks
    // alone.
    EXPECT_EQ(r.sounds(), std::vector<std::string>{"MusAud music"});
    r.menu().Playbtn();
    EXPECT_EQ(r.sounds(), std::vector<std::string>{"SounAud click"});
    r.menu().Voldown();
    r.menu().Playbtn();
    EXPECT_TRUE(r.sounds().empty());
    r.menu().VolUp();
    r.menu().Playbtn();
    EXPECT_EQ(r.sounds(), std::vector<std::string>{"SounAud click"});

    // Selecting is wired to the play button too.
    ASSERT_TRUE(r.obj("SelectBtn").get_component<bl::Button>()->click());
    EXPECT_EQ(r.sounds(), std::vector<std::string>{"SounAud click"});
    EXPECT_TRUE(r.shown("ModeSelect"));
}

TEST(MenuSound, SoundOffAtStartKeepsTheClipAndSilencesTheSource) {
    MenuRun r({{keys::FirstRun, keys::kMarker}, {keys::Soundonoff, 0}, {keys::Musiconoff, 0}});
    // Throws away whatever was started with the scene. The marker among the preferences matters
    // too: without it the first-run setup would switch sound and music back on.
    r.sounds();
    r.menu().Playbtn();
    // The click is started on a source of volume 0: the mixer makes it silent.
    EXPECT_EQ(r.sounds(), std::vector<std::string>{"SounAud click"});
    EXPECT_EQ(r.menu().SounAud->volume, 0.0f);
    EXPECT_EQ(r.menu().MusAud->volume, 0.0f);
}

TEST(MenuLinks, OnlyWebLinksAreOpened) {
    MenuRun r;
    r.menu().MoreGame("https://play.google.com/store/apps/details?id=x");
    r.menu().MoreGame("http://example.com/");
    r.menu().MoreGame("file:///etc/passwd");
    r.menu().MoreGame("javascript:alert(1)");
    r.menu().MoreGame("");
    // Draining returns the links in the order they were asked for and empties the list, so the
    // button's link below is seen by itself.
    EXPECT_EQ(
        r.engine().drain_opened(),
        (std::vector<std::string>{"https://play.google.com/store/apps/details?id=x", "http://example.com/"}));
    ASSERT_TRUE(r.obj("MoreGamesBtn").get_component<bl::Button>()->click());
    auto opened = r.engine().drain_opened();
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

TEST(MenuLoading, BarFillsFromTheLoadAndTheLevelSceneTakesOver) {
    // The unlock counter is set to 2 so that it covers the level asked for below.
    MenuRun r({{keys::SavedGTLevels, 2}});
    bl::Image* bar = r.menu().loading;
    ASSERT_NE(bar, nullptr);
    r.menu().GTModeLevel(2);
    EXPECT_TRUE(r.shown("LoadingScreen"));
    std::vector<float> fills{bar->fillAmount};
    // Each round that stays on the menu adds one reading, so a load that never finishes ends the
    // loop at 20 readings.
    while (r.engine().scene_name() == "MainMenu" && fills.size() < 20) {
        r.frames(1);
        // The scene may have changed during the frame, and the bar goes away with the menu. The
        // name is therefore checked again before the bar is read.
        if (r.engine().scene_name() == "MainMenu") fills.push_back(bar->fillAmount);
    }
    EXPECT_EQ(r.engine().scene_name(), "GamePlay");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills.front(), 0.0f);
    EXPECT_FLOAT_EQ(fills.back(), 1.0f);
    // Equal neighbours are allowed: the bar may stand still for a frame but must not go back.
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_EQ(MainMenuManager::Instance.get(), nullptr);
}

TEST(MenuRuns, ShowroomAndPurchaseSurviveARestartOfTheApp) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time in separate directories. The
    // removal below clears what an earlier process with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("brisklane-menu-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto run = [&](const std::string& name, const std::string& scenario) {
        fs::path file = dir / name;
        // The stream is a temporary, so the scenario is flushed and closed at the end of this
        // statement, before the command reads it.
        std::ofstream(file) << scenario;
        // Paths are quoted because the temporary directory may contain spaces. Both runs share the
        // "data" directory, while scenario and output files are named after each run.
        std::string cmd = std::string("\"") + BRISKLANE_EXE + "\" sim --data-dir \"" +
                          (dir / "data").string() + "\" \"" + file.string() + "\" > \"" +
                          (dir / (name + ".out")).string() + "\" 2>&1";
        return std::system(cmd.c_str());
    };
    // The purchase takes 2500 coins down to 500 and happens on car 1; two more steps then leave
    // car 3 as the stored one.
    EXPECT_EQ(run("first.sim", R"(start
frames 1
pref Coins 2500
call MainMenuManager.NextCar
call MainMenuManager.BuyCar
expect pref Coins == 500
call MainMenuManager.NextCar
call MainMenuManager.NextCar
expect pref CarID == 3
)"),
              0);
    // Coins of 500 also show that the first-run setup did not run again, as it would have put 1000
    // there. Car 3 is shown but not owned, hence the buy button and its price.
    EXPECT_EQ(run("second.sim", R"(start
frames 1
expect pref FirstRun == 3
expect pref Coins == 500
expect pref Car1 == 3
expect get MainMenuManager.ID == 3
expect get @ShowCar_3.active == active
expect get @BuyBtn.active == active
expect get @CarValue.text == "5000"
expect get @TotalScore.text == "500"
)"),
              0);
    std::ifstream second(dir / "second.sim.out");
    std::string all((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    // The output is searched as well as the exit status, and printed in full when a failed line is
    // found.
    EXPECT_EQ(all.find("FAIL"), std::string::npos) << all;
    fs::remove_all(dir);
}

}  // namespace
