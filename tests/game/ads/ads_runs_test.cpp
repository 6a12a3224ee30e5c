/*
 * Checks that a stored consent answer reaches the ad requests and that one ad manager survives
 * scene loads. The launch tests write scenario scripts, run them through the real executable's sim
 * mode and judge the exit status and the output lines that begin with "ads: ". Runs made by one
 * TwoLaunches share a data directory, which is how an answer stored by the first launch is there
 * for the second. The scene tests start the app inside the test process and inspect its objects
 * through the engine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "game/ads/admob_manager.h"
#include "game/menu/ads_personlize.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace {

namespace fs = std::filesystem;

/// Lines of `text` that start with `prefix`.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> v;
    std::istringstream in(text);
    // With position 0, rfind can match only at the start of the line, so a prefix in the middle of
    // a line does not count. The lines keep their order, which the callers rely on when they index
    // from the back.
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
}

/// Two launches of the game over one data directory, through the real executable.
struct TwoLaunches {
    // The process id keeps test processes running at the same time out of each other's folders.
    // The constructor still empties the folder first, since an earlier process may have had the
    // same id.
    fs::path dir = fs::temp_directory_path() / ("brisklane-ads-" + std::to_string(::getpid()));
    TwoLaunches() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TwoLaunches() { fs::remove_all(dir); }
    /// Runs `scenario`; returns the exit status, the output in `out`.
    int run(const std::string& name, const std::string& scenario, std::string& out) {
        fs::path file = dir / name;
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the command below reads it.
        std::ofstream(file) << scenario;
        fs::path log = dir / (name + ".out");
        // The paths are quoted so that spaces in them survive the shell. The redirection to the
        // log comes before 2>&1, which sends the error stream into the same file.
        std::string cmd = std::string("\"") + BRISKLANE_EXE + "\" sim --data-dir \"" +
                          (dir / "data").string() + "\" \"" + file.string() + "\" > \"" + log.string() +
                          "\" 2>&1";
        // This is the status as the system reports it, not a plain exit code, so callers compare
        // it with 0 and nothing else.
        int status = std::system(cmd.c_str());
        std::ifstream in(log);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return status;
    }
};

TEST(AdsLaunches, TheConsentAnswerReachesTheRequestsFromTheNextLaunchOn) {
    TwoLaunches t;
    std::string first, second;
    ASSERT_EQ(t.run("first.sim", R"(start
expect get @ConsentDialog.active == active
call AdsPersonlize.PersonalisedadsSet
call AdsPersonlize.Continue
expect pref npa == 0
ads calls
)",
                    first),
              0)
        << first;
    auto calls = lines_with(first, "ads: ");
    for (auto& c : calls) {
        // The spaces on both sides pick the request lines and leave out others such as "create".
        // The rewarded interstitial is skipped because its request carries no consent value.
        if (c.find(" load ") != std::string::npos &&
            c.find("rewardedinterstitial load") == std::string::npos) {
            EXPECT_NE(c.find("npa=1"), std::string::npos) << c;
        }
    }
    // Stops here on an empty list, since back() below needs an element.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "ads: banner#1 load npa=1") << "the dialog's own banner sends the old value";

    ASSERT_EQ(t.run("second.sim", R"(start
expect get @ConsentDialog.active == inactive
expect get AdmobManager.NpaValue == 0
ads calls
)",
                    second),
              0)
        << second;
    EXPECT_EQ(second.find("FAIL"), std::string::npos) << second;
    auto loads = lines_with(second, "ads: ");
    std::vector<std::string> npa;
    // Takes the last word of each request line: "ads: banner#1 load npa=1" gives "npa=1".
    for (auto& c : loads)
        if (c.find(" load ") != std::string::npos) npa.push_back(c.substr(c.rfind(' ') + 1));
    // Three interstitials, the banner (consent given, requested at start-up),
    // three rewarded ads, and the rewarded interstitial without the extra.
    EXPECT_EQ(npa, (std::vector<std::string>{"npa=0", "npa=0", "npa=0", "npa=0", "npa=0", "npa=0", "npa=0",
                                             "npa=none"}));
    // The index counts all the "ads: " lines, not just the requests. at() throws when there are
    // fewer than eight, which fails the test instead of reading past the end.
    EXPECT_EQ(loads.at(7), "ads: banner#1 create id=brisklane-ads/banner-0 size=320x50 pos=bottom");
}

// The menu's PRIVACY opens the dialog again on the stored answer; a changed
// answer is stored as the first one was and goes with the very next request
// (the banner the dialog asks for), not only from the next launch.
TEST(AdsLaunches, AChoiceChangedInTheReopenedDialogGoesWithTheNextRequest) {
    // One launch is enough here: the script stores the old answer as preferences before its start
    // line, so the launch begins as if the dialog had been answered earlier.
    TwoLaunches t;
    std::string out;
    ASSERT_EQ(t.run("reopen.sim", R"(ads manual
pref PolicyCheck 1
pref yesprivacy 1
pref npa 0
start
expect get AdmobManager.NpaValue == 0
click @SettingsBtn
click @PrivacyBtn
expect get @ConsentDialog.active == active
expect get @ConsentSettingBar.active == active
expect get @ConsentPersonalisedMark.active == active
expect get AdsPersonlize.npaTempValue == 0
ads calls
click @ConsentUnpersonalisedButton
click @ConsentContinueButton
expect pref npa == 1
expect pref PolicyCheck == 1
expect get @ConsentDialog.active == inactive
expect get @Settings.active == active
expect get AdmobManager.NpaValue == 1
frames 1
expect get @PrivacyText.text == "NOT PERSONALISED"
ads calls
call AdmobManager.RequestInterstitial false
ads calls
)",
                    out),
              0)
        << out;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
    std::vector<std::string> loads;
    for (const std::string& c : lines_with(out, "ads: "))
        if (c.find(" load ") != std::string::npos) loads.push_back(c);
    // Start-up's own requests, then the dialog's banner and the interstitial after it.
    ASSERT_GE(loads.size(), 2u) << out;
    EXPECT_EQ(loads[loads.size() - 2], "ads: banner#2 load npa=1");
    EXPECT_NE(loads.back().find("interstitial#"), std::string::npos) << loads.back();
    EXPECT_NE(loads.back().find("npa=1"), std::string::npos) << loads.back();
    // Leaves out the last two requests, which carry the new answer. Adding to i rather than
    // subtracting from the unsigned size cannot wrap: with five requests, i runs from 0 to 2.
    for (std::size_t i = 0; i + 2 < loads.size(); ++i) {
        if (loads[i].find("rewardedinterstitial load") == std::string::npos) {
            EXPECT_NE(loads[i].find("npa=0"), std::string::npos) << loads[i];
        }
    }
}

/// The real app started on a scene.
struct AppRun {
    app::App app{app::AppOptions{}};
    explicit AppRun(const char* scene) {
        // Silenced before the start, so that messages logged while the scene loads are not echoed
        // either.
        app.engine().log().set_echo(false);
        app.start(scene);
    }
    bl::Engine& engine() { return app.engine(); }
    std::vector<bl::Component*> managers() {
        return engine().components_of(engine().registry().of<AdmobManager>());
    }
};

TEST(AdsScenes, BuildWithoutErrorsAndPlaceEveryUiObject) {
    for (const char* scene : {"MainMenu", "AdTest"}) {
        AppRun r(scene);
        // Only errors that name one of the ad or consent pieces fail this test; others in the same
        // scene are passed over.
        for (auto& e : r.engine().scene_errors())
            EXPECT_TRUE(e.find("AdmobManager") == std::string::npos &&
                        e.find("AdsPersonlize") == std::string::npos &&
                        e.find("AdmobTestCall") == std::string::npos &&
                        e.find("Consent") == std::string::npos && e.find("AdTest") == std::string::npos)
                << e;
        for (const char* root : {"ConsentDialog", "AdTestPanel"}) {
            bl::SceneObject* panel = r.engine().find_any(root);
            // A scene need not hold both panels, so a missing one is skipped.
            if (!panel) continue;
            // Walks the whole tree with its own stack, the panel itself included. Objects that
            // show nothing, such as plain groups, need no UiRect.
            std::vector<bl::SceneObject*> todo{panel};
            while (!todo.empty()) {
                bl::SceneObject* o = todo.back();
                todo.pop_back();
                bool ui = o->get_component<bl::Text>() || o->get_component<bl::Button>() ||
                          o->get_component<bl::Image>();
                if (ui) {
                    EXPECT_NE(o->get_component<bl::UiRect>(), nullptr) << o->name() << " in " << scene;
                }
                for (auto* c : o->children()) todo.push_back(c);
            }
        }
    }
}

TEST(AdsScenes, ALaterAdManagerRemovesItselfAndTheSceneAfterItStillLoads) {
    AppRun r("MainMenu");
    r.engine().run_frame(1.0 / 60);
    AdmobManager* first = AdmobManager::instance.get();
    ASSERT_NE(first, nullptr);
    // Loaded between frames, and then from inside a frame, as a level's menu button does.
    r.engine().load_scene("AdTest");
    r.engine().run_frame(1.0 / 60);
    int hook = r.engine().add_hooks({[&] { r.engine().load_scene("MainMenu"); }, {}});
    r.engine().run_frame(1.0 / 60);
    // Taken out before the next frame, or the hook would ask for the scene again.
    r.engine().remove_hooks(hook);
    r.engine().run_frame(1.0 / 60);
    // The list must hold exactly the manager from the first scene: a second one left over, or a
    // replacement of the first, would both fail.
    EXPECT_EQ(r.managers(), std::vector<bl::Component*>{first});
    EXPECT_EQ(AdmobManager::instance.get(), first);
    // The objects built after the removed manager were all created.
    auto dialogs = r.engine().components_of(r.engine().registry().of<AdsPersonlize>());
    EXPECT_EQ(dialogs.size(), 1u);
    bl::SceneObject& extra = r.engine().create_object("Extra");
    r.engine().run_frame(1.0 / 60);
    // This hook stays installed, so the flag makes it act once. Without it a later frame would use
    // the reference to an object that is gone by then.
    r.engine().add_hooks({[&, done = false]() mutable {
                              if (done) return;
                              done = true;
                              extra.add_component<AdmobManager>();
                          },
                          {}});
    r.engine().run_frame(1.0 / 60);
    r.engine().run_frame(1.0 / 60);
    EXPECT_EQ(r.managers(), std::vector<bl::Component*>{first});
    // The whole object goes, not just the component added to it.
    EXPECT_EQ(r.engine().find_any("Extra"), nullptr);
}

}  // namespace
