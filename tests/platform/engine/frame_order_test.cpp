// Rules of docs/frame-order.md that no other test pins down: scene loads asked
// for while a scene is being switched, delayed calls made in a frame, next-frame
// waits, and the order of delayed calls and timed sequences within a frame.
#include <gtest/gtest.h>

#include "tests/support/probe.h"

namespace bl::test {
namespace {

std::vector<std::string>* g_journal = nullptr;

void note(const std::string& what) {
    if (g_journal) g_journal->push_back(what);
}

/// Asks for another scene from its creation or scene-start step, as a
/// controller that finds the wrong scene loaded would.
class Redirect : public Component {
public:
    std::string to;
    bool in_start = false;
    void Awake() override {
        note("redirect awake");
        if (!in_start) engine().load_scene(to);
    }
    void Start() override {
        note("redirect start");
        if (in_start) engine().load_scene(to);
    }
    static void describe(ClassBuilder<Redirect>& c) {
        c.field("to", &Redirect::to).field("in_start", &Redirect::in_start);
    }
};

/// Records, in one journal, its frame steps, its delayed call and its sequences.
class Clockwork : public Component {
public:
    std::string label;
    std::function<void(Clockwork&)> on_update;
    void Start() override { note(label + " start"); }
    void Update() override {
        note(label + " update");
        if (on_update) on_update(*this);
    }
    void Later() { note(label + " delayed"); }
    Routine after_a_frame() {
        note(label + " sequence begins");
        co_await next_frame();
        note(label + " sequence after next_frame");
    }
    Routine after_seconds(float s) {
        co_await wait_seconds(s);
        note(label + " sequence after wait");
    }
    static void describe(ClassBuilder<Clockwork>& c) {
        c.field("label", &Clockwork::label).op("Later", &Clockwork::Later);
    }
};

const Registry& registry() {
    static const Registry r = [] {
        Registry reg;
        register_platform_classes(reg);
        reg.add<Probe>("Probe");
        reg.add<Redirect>("Redirect");
        reg.add<Clockwork>("Clockwork");
        return reg;
    }();
    return r;
}

struct Fixture {
    std::unique_ptr<PrefStore> prefs = PrefStore::in_memory();
    Engine engine{registry(), *prefs};
    std::vector<std::string> journal;
    Fixture() {
        g_journal = &journal;
        Probe::journal = &journal;
        engine.log().set_echo(false);
        engine.register_scene("Target", [] {
            SceneBuilder b("Target");
            b.object("T").add("Probe").set("label", "target");
            return std::move(b).build();
        });
    }
    ~Fixture() {
        g_journal = nullptr;
        Probe::journal = nullptr;
    }
    void redirecting_scene(bool in_start) {
        engine.register_scene("First", [in_start] {
            SceneBuilder b("First");
            b.object("Before").add("Probe").set("label", "before");
            b.object("R").add("Redirect").set("to", "Target").set("in_start", in_start);
            b.object("After").add("Probe").set("label", "after");
            return std::move(b).build();
        });
    }
    Clockwork& clockwork(const std::string& label) {
        auto& o = engine.create_object(label);
        auto& c = o.add_component<Clockwork>();
        c.label = label;
        return c;
    }
};

TEST(FrameOrder, ALoadAskedForDuringASwitchWaitsForTheSwitchToFinish) {
    for (bool in_start : {false, true}) {
        SCOPED_TRACE(in_start ? "asked in the scene-start step" : "asked in the creation step");
        Fixture f;
        f.redirecting_scene(in_start);
        // Between frames, as the app's start does: the first scene is built
        // whole, every creation and scene-start step included.
        f.engine.load_scene("First");
        EXPECT_EQ(f.engine.scene_name(), "First");
        EXPECT_EQ(f.journal, (std::vector<std::string>{"before awake", "redirect awake", "after awake",
                                                       "before start", "redirect start", "after start"}));
        ASSERT_NE(f.engine.find("After"), nullptr);
        f.journal.clear();
        f.engine.run_frame(1.0 / 60);
        EXPECT_EQ(f.engine.scene_name(), "Target");
        EXPECT_EQ(f.engine.find("After"), nullptr);
        EXPECT_EQ(f.journal, (std::vector<std::string>{"before update", "after update", "target awake",
                                                       "target start"}));
    }
}

TEST(FrameOrder, ALoadAskedForDuringASwitchInAFrameRunsAtThatFramesSceneLoadPoint) {
    Fixture f;
    f.redirecting_scene(false);
    f.engine.load_scene("Target");
    auto op = f.engine.load_scene_async("First");
    for (int i = 0; i < 10 && !op->done; ++i) f.engine.run_frame(1.0 / 60);
    ASSERT_TRUE(op->done);
    // The background load switched to "First" early in the frame; the request
    // its creation step made ran once that switch was over, in the same frame.
    EXPECT_EQ(f.engine.scene_name(), "Target");
}

TEST(FrameOrder, ASceneThatAsksForItselfReloadsOncePerFrameNotForever) {
    Fixture f;
    f.engine.register_scene("Loop", [] {
        SceneBuilder b("Loop");
        b.object("R").add("Redirect").set("to", "Loop");
        return std::move(b).build();
    });
    f.engine.load_scene("Loop");
    f.journal.clear();
    f.engine.run_frame(1.0 / 60);
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"redirect awake", "redirect start", "redirect awake",
                                                   "redirect start"}));
}

TEST(FrameOrder, ADelayedCallNeverRunsInTheFrameItWasMadeIn) {
    Fixture f;
    auto& c = f.clockwork("c");
    bool asked = false;
    c.on_update = [&](Clockwork& self) {
        if (!asked) self.invoke("Later", 0.0f);  // due at once, yet not in this frame
        asked = true;
    };
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"c start", "c update"}));
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal.back(), "c delayed");
}

TEST(FrameOrder, NextFrameNeverResumesInTheFrameItWasAskedIn) {
    Fixture f;
    auto& c = f.clockwork("c");
    bool started = false;
    c.on_update = [&](Clockwork& self) {
        if (!started) self.start_routine(self.after_a_frame());
        started = true;
    };
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal.back(), "c sequence begins");
    f.journal.clear();
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"c update", "c sequence after next_frame"}));

    // Started between frames, the same: the next frame resumes it, not the rest of this one.
    f.journal.clear();
    c.start_routine(c.after_a_frame());
    EXPECT_EQ(f.journal, (std::vector<std::string>{"c sequence begins"}));
    f.engine.run_frame(1.0 / 60);
    EXPECT_EQ(f.journal,
              (std::vector<std::string>{"c sequence begins", "c update", "c sequence after next_frame"}));
}

TEST(FrameOrder, TimedSequencesRunAfterTheDelayedCallsOfTheFrame) {
    Fixture f;
    auto& a = f.clockwork("a");
    auto& b = f.clockwork("b");
    f.engine.run_frame(0.1);
    // Both due in the same frame; the sequence was started first and the
    // delayed call of the other component asked for last.
    a.start_routine(a.after_seconds(0.15f));
    b.invoke("Later", 0.15f);
    f.journal.clear();
    f.engine.run_frame(0.1);
    f.engine.run_frame(0.1);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"a update", "b update", "a update", "b update",
                                                   "b delayed", "a sequence after wait"}));
}

}  // namespace
}  // namespace bl::test
