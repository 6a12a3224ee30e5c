#include <gtest/gtest.h>

#include <string>

#include "game/level/game_manager.h"
#include "game/registry.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/ui.h"

namespace {

/// A level controller alone with its clock display: no levels, cars or panels.
struct ClockProbe {
    std::unique_ptr<bl::PrefStore> prefs = bl::PrefStore::in_memory();
    bl::Engine engine{game::game_registry(), *prefs};
    ClockProbe() {
        engine.log().set_echo(false);
        engine.register_scene("ClockProbe", [] {
            bl::SceneBuilder b("ClockProbe");
            b.object("Clock").add("Text").set("text", "before");
            b.object("Controller").add("GameManager").set("_text", bl::ref("Clock"));
            return std::move(b).build();
        });
        engine.load_scene("ClockProbe");
    }
    GameManager& gm() { return *GameManager::Instance.get(); }
};

TEST(LevelClock, DisplayAndFailureTable) {
    struct Case {
        float minutes, seconds;
        double dt;
        const char* text;  // the display after one frame
        float minutes_after, seconds_after;
        bool failed;
    } cases[] = {
        {0, 59, 1.0 / 60, "00:58", 0, 59 - 1.0f / 60, false},
        {2, 5.75f, 0.05, "02:05", 2, 5.7f, false},
        {12, 30, 0.5, "12:29", 12, 29.5f, false},
        {10, 10.5f, 0.25, "10:10", 10, 10.25f, false},
        {0, 9.5f, 0.0, "00:09", 0, 9.5f, false},  // paused: no game time passes
        {0, 0.5f, 1.0 / 60, "00:00", 0, 0.5f - 1.0f / 60, false},
        // The frame that crosses zero fails the level; its display does not go negative.
        {0, 0.01f, 1.0 / 60, "00:00", 0, 0.01f - 1.0f / 60, true},
        // Seconds out with minutes left: a minute goes, seconds restart at 59, display unchanged.
        {1, 0, 1.0 / 60, "before", 0, 59, false},
        {3, -0.2f, 1.0 / 60, "before", 2, 59, false},
        // Seconds out and no minutes: 0:00 and a failed level.
        {0, 0, 1.0 / 60, "0:00", 0, 0, true},
    };
    for (const Case& c : cases) {
        ClockProbe p;
        GameManager& gm = p.gm();
        gm.minutes = c.minutes;
        gm.seconds = c.seconds;
        gm.Starttime = true;
        p.engine.run_frame(c.dt);
        std::string what = std::to_string(c.minutes) + ":" + std::to_string(c.seconds);
        EXPECT_EQ(gm._text->text, c.text) << what;
        EXPECT_FLOAT_EQ(gm.minutes, c.minutes_after) << what;
        EXPECT_NEAR(gm.seconds, c.seconds_after, 1e-5) << what;
        EXPECT_EQ(gm.adshow, c.failed) << what;  // LevelFailed asks for the interstitial
    }
}

TEST(LevelClock, StandsStillUntilTheCountdownReleasesIt) {
    ClockProbe p;
    for (int i = 0; i < 120; ++i) p.engine.run_frame(1.0 / 60);
    EXPECT_FLOAT_EQ(p.gm().seconds, 59);
    EXPECT_EQ(p.gm()._text->text, "before");
}

}  // namespace
