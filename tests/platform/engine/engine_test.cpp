/*
 * Checks how the engine runs scenes: the order of component steps, timed routines and delayed
 * calls, scene switches, fields and operations reached by name, and transforms. A test registers a
 * function that returns scene data, loads it by name and drives the engine with frames of fixed
 * length, so waits can be counted in frames. Components write what happens to them into lists that
 * the tests compare as a whole. Stepper::Instance and Probe::journal are static and so outlive a
 * single test; a journal pointed at a local list must be set back to null before that list goes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/probe.h"

namespace bl::test {
namespace {

// With second_active false, B is still part of the scene data but starts out inactive, which holds
// back its component's creation step.
SceneData two_probes(bool second_active = true) {
    SceneBuilder b("Two");
    b.object("A").add("Probe").set("label", "a");
    b.object("B").active(second_active).add("Probe").set("label", "b");
    return std::move(b).build();
}

// The steps go phase by phase, not object by object: both probes are awake before either starts,
// and both have started before either updates.
TEST(Engine, CreationThenSceneStartThenFrameSteps) {
    EngineFixture f;
    f.engine.register_scene("Two", [] { return two_probes(); });
    f.engine.load_scene("Two");
    f.frames(1);
    EXPECT_EQ(f.journal,
              (std::vector<std::string>{"a awake", "b awake", "a start", "b start", "a update", "b update"}));
}

// Activation runs Awake at once, without a frame. Start waits for the next frame, where it comes
// before every update, even that of A, which started a frame earlier.
TEST(Engine, ComponentOnInactiveObjectIsCreatedWhenFirstActivated) {
    EngineFixture f;
    f.engine.register_scene("Two", [] { return two_probes(false); });
    f.engine.load_scene("Two");
    f.frames(1);
    f.journal.clear();
    f.engine.find_any("B")->set_active(true);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"b awake"}));
    f.frames(1);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"b awake", "b start", "a update", "b update"}));
}

// The spawner Kid is not switched off itself; its inactive parent hides it. find() therefore
// passes over it to the second Kid, while find_any() returns it, and activating the parent is
// enough to make it visible.
TEST(Engine, FindSeesOnlyActiveObjects) {
    EngineFixture f;
    SceneBuilder b("S");
    auto parent = b.object("Parent").active(false);
    parent.child("Kid").tag("Spawner");
    b.object("Kid").tag("Other");
    // The lambda keeps the built data and returns a copy, so the scene could be loaded more than
    // once.
    f.engine.register_scene("S", [d = std::move(b).build()] { return d; });
    f.engine.load_scene("S");
    EXPECT_EQ(f.engine.find("Kid")->tag(), "Other");
    EXPECT_EQ(f.engine.find_with_tag("Spawner"), nullptr);
    EXPECT_EQ(f.engine.find_any("Kid")->tag(), "Spawner");
    f.engine.find_any("Parent")->set_active(true);
    EXPECT_EQ(f.engine.find_with_tag("Spawner")->name(), "Kid");
}

class Stepper : public Component {
public:
    std::vector<std::string> seen;
    bool hide_midway = false;
    static Slot<Stepper> Instance;

    void Awake() override {
        if (Instance.empty()) Instance.set(this);
    }
    Routine game_wait() {
        seen.emplace_back("begin");
        co_await wait_seconds(1.0f);
        seen.emplace_back("game");
    }
    Routine real_wait() {
        co_await wait_realtime(1.0f);
        seen.emplace_back("real");
    }
    // Hiding the object does not cut the running step short: the line after set_active still runs,
    // and the sequence ends at the next co_await.
    Routine self_hiding() {
        co_await next_frame();
        gameObject().set_active(false);
        seen.emplace_back("rest of step");
        co_await next_frame();
        seen.emplace_back("never");
    }
    Routine inner() {
        co_await wait_seconds(0.5f);
        seen.emplace_back("inner");
    }
    // Awaiting inner() runs it as a sub-sequence, and outer goes on once it has ended.
    Routine outer() {
        co_await inner();
        seen.emplace_back("outer");
        co_await end_of_frame();
        seen.emplace_back("eof");
    }
    void Later() { seen.emplace_back("later"); }
    // The name given to op() is what invoke("Later", ...) looks up. Clearing the slot on reset
    // matters because Awake fills it only when it is empty.
    static void describe(ClassBuilder<Stepper>& c) {
        c.slot(&Stepper::Instance).op("Later", &Stepper::Later).on_reset([] { Instance.clear(); });
    }
};
Slot<Stepper> Stepper::Instance;

/// Destroys its own object in its creation step, as a duplicate manager does.
class Vanisher : public Component {
public:
    void Awake() override { engine().destroy(gameObject()); }
    void Start() override { ADD_FAILURE() << "a destroyed component must not start"; }
    static void describe(ClassBuilder<Vanisher>&) {}
};

/// A handler that loads another scene and then still uses its own members.
class Switcher : public Component {
public:
    std::string after;
    void Go() {
        engine().load_scene("Two");
        after = "still here";  // would be a use-after-free if the switch freed us now
    }
    static void describe(ClassBuilder<Switcher>& c) { c.op("Go", &Switcher::Go); }
};

// Built on first use and then shared by each fixture. A class must be added here under the name
// that scene data uses for it.
const Registry& stepper_registry() {
    static const Registry r = [] {
        Registry reg;
        register_platform_classes(reg);
        reg.add<Stepper>("Stepper");
        reg.add<Probe>("Probe");
        reg.add<Vanisher>("Vanisher");
        reg.add<Switcher>("Switcher");
        return reg;
    }();
    return r;
}

// The member order matters: prefs is made first because the engine's initialiser dereferences it.
// The pointer s is good only while Host lives, so a test that destroys Host or switches scenes
// must not use it afterwards.
struct StepperFixture {
    std::unique_ptr<PrefStore> prefs = PrefStore::in_memory();
    Engine engine{stepper_registry(), *prefs};
    Stepper* s = nullptr;
    StepperFixture() {
        engine.log().set_echo(false);
        engine.register_scene("S", [] {
            SceneBuilder b("S");
            b.object("Host").add("Stepper");
            return std::move(b).build();
        });
        // No frame is running, so the scene is loaded when this returns and Host can be found on
        // the next line.
        engine.load_scene("S");
        s = engine.find("Host")->get_component<Stepper>();
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) engine.run_frame(dt);
    }
};

TEST(Routines, TimeScaleZeroStopsGameTimeWaitsNotRealTimeWaits) {
    StepperFixture f;
    f.s->start_routine(f.s->game_wait());
    f.s->start_routine(f.s->real_wait());
    f.engine.set_time_scale(0);
    // Twenty frames of 0.1 s make 2 s of real time, enough for the 1 s real wait, but no game time
    // at all.
    f.frames(20);
    EXPECT_EQ(f.s->seen, (std::vector<std::string>{"begin", "real"}));
    f.engine.set_time_scale(0.5f);
    f.frames(19);
    EXPECT_EQ(f.s->seen.size(), 2u);  // 1.9 s of real time is 0.95 s of game time
    // The twentieth frame at half speed brings game time to 1 s, which ends the wait.
    f.frames(1);
    EXPECT_EQ(f.s->seen.back(), "game");
}

TEST(Routines, DeactivationEndsSequencesAfterTheRunningStep) {
    StepperFixture f;
    f.s->start_routine(f.s->self_hiding());
    f.s->start_routine(f.s->game_wait());
    // Three seconds would be ample for the 1 s wait in game_wait, but self_hiding switches the
    // host off after one frame and ends both sequences, so "game" is not written.
    f.frames(30);
    EXPECT_EQ(f.s->seen, (std::vector<std::string>{"begin", "rest of step"}));
    f.engine.find_any("Host")->set_active(true);
    f.frames(30);
    EXPECT_EQ(f.s->seen.size(), 2u);  // ended sequences do not come back
}

TEST(Routines, SubSequenceThenEndOfFrame) {
    StepperFixture f;
    f.s->start_routine(f.s->outer());
    // Five frames of 0.1 s just reach the 0.5 s wait in inner. The end-of-frame wait is over
    // before run_frame returns, so no sixth frame is needed.
    f.frames(5);
    EXPECT_EQ(f.s->seen, (std::vector<std::string>{"inner", "outer", "eof"}));
}

TEST(Routines, CannotStartOnInactiveObject) {
    StepperFixture f;
    f.engine.find("Host")->set_active(false);
    f.s->start_routine(f.s->game_wait());
    // game_wait writes "begin" before its first wait, so an empty list shows that its body did not
    // run.
    EXPECT_TRUE(f.s->seen.empty());
    EXPECT_EQ(f.engine.scheduler().size(), 0u);
}

TEST(DelayedCalls, FireAfterGameSecondsAndDieWithTheirOwner) {
    StepperFixture f;
    f.s->invoke("Later", 0.25f);
    // Two frames reach 0.2 s, short of 0.25 s; the third reaches 0.3 s and the call fires.
    f.frames(2);
    EXPECT_TRUE(f.s->seen.empty());
    f.frames(1);
    EXPECT_EQ(f.s->seen, (std::vector<std::string>{"later"}));

    f.s->invoke("Later", 0.1f);
    f.engine.set_time_scale(0);
    f.frames(10);
    EXPECT_EQ(f.s->seen.size(), 1u);  // game time stands still
    f.engine.set_time_scale(1);
    // The call still has its 0.1 s to go when its owner is destroyed, and the three frames that
    // follow carry the time well past it.
    f.engine.destroy(*f.engine.find("Host"));
    f.frames(3);  // the owner is gone: nothing is called, nothing crashes
    EXPECT_EQ(f.engine.find_any("Host"), nullptr);
}

TEST(DelayedCalls, UnknownOperationIsLoggedNotCalled) {
    StepperFixture f;
    f.s->invoke("Nope", 0.1f);
    // No frame has run, so the line comes from invoke itself and not from the moment the call
    // would fall due.
    ASSERT_EQ(f.engine.log().lines().size(), 1u);
}

TEST(Slots, DestroyedComponentCountsAsEmpty) {
    StepperFixture f;
    ASSERT_EQ(Stepper::Instance.get(), f.s);
    f.engine.destroy(*f.engine.find("Host"));
    EXPECT_TRUE(Stepper::Instance.empty());  // at once, though freed at the end of a frame
    f.engine.load_scene("S");                // a new load publishes its own component
    auto* fresh = f.engine.find("Host")->get_component<Stepper>();
    // Awake publishes a component only into an empty slot, so the fresh one gets in because the
    // destroyed one no longer counts.
    EXPECT_EQ(Stepper::Instance.get(), fresh);
}

TEST(SceneLoads, AsyncProgressThenDoneAndSurvivors) {
    StepperFixture f;
    f.engine.find("Host")->survive_loads();
    f.engine.register_scene("Two", [] { return two_probes(); });
    std::vector<std::string> journal;
    Probe::journal = &journal;
    auto op = f.engine.load_scene_async("Two");
    std::vector<float> progress;
    // The limit of ten frames keeps a load that does not finish from hanging the test.
    for (int i = 0; i < 10 && !op->done; ++i) {
        f.frames(1);
        progress.push_back(op->progress);
    }
    // Set back before the ASSERT below, which may return early and leave the pointer aimed at a
    // dead local.
    Probe::journal = nullptr;
    ASSERT_TRUE(op->done);
    // The last frame but one holds at 0.9; progress reaches 1 in the frame where the load is done.
    EXPECT_FLOAT_EQ(progress[progress.size() - 2], 0.9f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(f.engine.scene_name(), "Two");
    EXPECT_NE(f.engine.find("Host"), nullptr);  // survived
    EXPECT_EQ(Stepper::Instance.get(), f.s);
    EXPECT_NE(f.engine.find("A"), nullptr);
}

TEST(SceneLoads, LoadAskedDuringAFrameHappensAtItsEnd) {
    StepperFixture f;
    f.engine.register_scene("Two", [] { return two_probes(); });
    f.engine.run_frame(0.1);
    int id = f.engine.add_hooks({[&] {
                                     // The check of in_frame() makes sure the load is asked for
                                     // inside the frame, where it has to wait, and not between
                                     // frames, where it would switch at once.
                                     if (f.engine.in_frame()) f.engine.load_scene("Two");
                                 },
                                 {}});
    f.engine.run_frame(0.1);
    f.engine.remove_hooks(id);
    EXPECT_EQ(f.engine.scene_name(), "Two");
    EXPECT_EQ(f.engine.find("Host"), nullptr);
}

TEST(SceneLoads, AnObjectDestroyingItselfWhileTheSceneIsBuiltLeavesTheRestIntact) {
    StepperFixture f;
    std::vector<std::string> journal;
    Probe::journal = &journal;
    f.engine.register_scene("V", [] {
        SceneBuilder b("V");
        // Gone comes first, so it destroys itself while After is still part of the scene being
        // brought up.
        b.object("Gone").add("Vanisher");
        b.object("After").add("Probe").set("label", "after");
        return std::move(b).build();
    });
    f.engine.load_scene("V");
    EXPECT_EQ(f.engine.find_any("Gone"), nullptr);
    EXPECT_NE(f.engine.find("After"), nullptr);
    f.frames(1);
    Probe::journal = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"after awake", "after start", "after update"}));
    // Spawned between frames, the same: nothing freed under the creation step.
    auto& o = f.engine.create_object("Spawned");
    o.add_component<Vanisher>();
    // Runs the start steps alone, without a frame. They must pass over the destroyed component,
    // whose Start would fail the test.
    f.engine.run_start_steps();
    EXPECT_EQ(f.engine.find_any("Spawned"), nullptr);
}

TEST(SceneLoads, ALoadAskedByAHandlerWaitsUntilItReturns) {
    StepperFixture f;
    f.engine.register_scene("Two", [] { return two_probes(); });
    auto& host = f.engine.create_object("Switch");
    auto& sw = host.add_component<Switcher>();
    std::string seen;
    f.engine.handle([&] {
        sw.Go();
        // Copied while the handler still runs, because the switch that follows its return frees sw
        // along with the old scene.
        seen = sw.after;
        EXPECT_EQ(f.engine.scene_name(), "S");
    });
    EXPECT_EQ(seen, "still here");
    EXPECT_EQ(f.engine.scene_name(), "Two");
    EXPECT_EQ(f.engine.find("Switch"), nullptr);
}

TEST(SceneLoads, AHandlerThatThrowsLeavesTheEngineAsItFoundIt) {
    StepperFixture f;
    f.engine.register_scene("Two", [] { return two_probes(); });
    // handle() lets the exception through to its caller, and the load asked for before the throw
    // is not carried out on the way.
    EXPECT_THROW(f.engine.handle([&] {
        f.engine.load_scene("Two");
        throw std::runtime_error("a console line gone wrong");
    }),
                 std::runtime_error);
    EXPECT_EQ(f.engine.scene_name(), "S") << "nothing switches while it unwinds";
    // Between frames and handlers again: a load switches at once, and a
    // handler's when it returns.
    f.engine.load_scene("Two");
    EXPECT_EQ(f.engine.scene_name(), "Two");
    f.engine.handle([&] { f.engine.load_scene("S"); });
    EXPECT_EQ(f.engine.scene_name(), "S");
    // A frame's end is where a waiting load is carried out, so a leftover request for Two would
    // show itself here.
    f.engine.run_frame(0.1);
    EXPECT_EQ(f.engine.scene_name(), "S") << "the load the throwing handler asked for was overtaken";
}

TEST(Reflection, SceneDataSetsFieldsByNameWithReferences) {
    EngineFixture f;
    SceneBuilder b("S");
    b.object("Target");
    b.object("P")
        .add("Probe")
        .set("label", "p")
        .set("value", 7)
        .set("speed", 2.5)
        .set("other", ref("Target"))
        .set("numbers", Value::List{1, 2, 3})
        .set("missing", 1);
    // The unknown field "missing" does not stop the load: the fields before it are still set, and
    // the mistake lands in scene_errors().
    f.engine.register_scene("S", [d = std::move(b).build()] { return d; });
    f.engine.load_scene("S");
    auto* p = f.engine.find("P")->get_component<Probe>();
    EXPECT_EQ(p->value, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->other, f.engine.find("Target"));
    EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(f.engine.scene_errors().size(), 1u);  // the unknown field is reported
}

TEST(Reflection, OperationsConvertArgumentsAndReturnResults) {
    EngineFixture f;
    auto& o = f.engine.create_object("X");
    auto& p = o.add_component<Probe>();
    // A call needs a resolver to turn names into objects. The arguments here name none, so one
    // that finds nothing will do.
    struct None final : Resolver {
        SceneObject* object(std::string_view) const override { return nullptr; }
    } none;
    auto ops = p.class_info().find_ops("Twice");
    ASSERT_EQ(ops.size(), 1u);
    auto r = ops[0]->call(&p, std::vector<Value>{Value(21)}, none);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->get_if<int>(), 42);
    // An argument of the wrong type gives an empty result instead of a call with a made-up number.
    EXPECT_FALSE(ops[0]->call(&p, std::vector<Value>{Value("x")}, none));  // does not convert
    EXPECT_TRUE(test_registry().of<Probe>().has_update);
    EXPECT_FALSE(test_registry().of<Quiet>().has_update);
}

TEST(Transforms, RotateAroundMovesAndTurnsAlike) {
    EngineFixture f;
    auto& cam = f.engine.create_object("Cam");
    cam.transform().set_pose({0, 2, -10}, Quat{});  // looking along +z at the pivot
    // A quarter turn about the up axis takes +z to +x, so the offset (0, 2, -10) from the pivot
    // becomes (-10, 2, 0). The height stays, as it lies along the axis.
    cam.transform().rotate_around({0, 0, 0}, Vec3::up(), 90);
    Vec3 p = cam.transform().position();
    EXPECT_NEAR(p.x, -10, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    Vec3 fwd = cam.transform().forward();  // still facing the pivot
    EXPECT_NEAR(fwd.x, 1, 1e-4);
    EXPECT_NEAR(fwd.z, 0, 1e-4);
}

TEST(Transforms, ChildrenFollowParentsAndSetHeightKeepsTheRest) {
    EngineFixture f;
    auto& parent = f.engine.create_object("P");
    auto& kid = f.engine.create_object("K");
    kid.set_parent(&parent);
    kid.transform().set_position({1, 0, 0});
    // The turn takes the kid's offset from (1, 0, 0) to (0, 0, -1); added to the parent's new
    // place (0, 0, 5), that gives (0, 0, 4).
    parent.transform().set_pose({0, 0, 5}, Quat::angle_axis(90, Vec3::up()));
    Vec3 p = kid.transform().position();
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    Quat before = kid.transform().rotation();
    // Sets the height in the world, not relative to the parent; z stays at 4 and the turn taken
    // over from the parent is kept.
    kid.transform().set_height(3);
    EXPECT_NEAR(kid.transform().position().y, 3, 1e-4);
    EXPECT_NEAR(kid.transform().position().z, 4, 1e-4);
    EXPECT_NEAR(kid.transform().rotation().w, before.w, 1e-5);
}

}  // namespace
}  // namespace bl::test
