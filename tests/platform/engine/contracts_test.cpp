// A broken contract stops a debug or sanitizer build with the caller's mistake in words.
#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"
#include "tests/support/probe.h"

namespace bl::test {
namespace {

// Breaks the rule on purpose: it takes itself off the world's listeners while the world is calling
// them.
struct Meddler final : StepListener {
    PhysicsWorld* world = nullptr;
    void before_step(std::int64_t) override { world->remove_step_listener(*this); }
    void after_step(std::int64_t) override {}
};

TEST(Contracts, ABrokenOneSaysWhatTheCallerDidWrong) {
#ifdef NDEBUG
    GTEST_SKIP() << "contracts are checked in debug and sanitizer builds only";
#else
    // EXPECT_DEATH runs each block in a child process and matches what it prints to stderr, so the
    // abort does not end the test run.
    EXPECT_DEATH(
        {
            EngineFixture f;
            f.engine.add_hooks({[&] { f.engine.run_frame(0.1); }, {}});
            f.engine.run_frame(0.1);
        },
        "run_frame called from inside a frame");
    EXPECT_DEATH(
        {
            Registry r;
            r.add<Quiet>("Quiet").add<Quiet>("Quiet");
        },
        "component class name registered twice");
    // The expected text is a regular expression, so the parentheses are escaped to be matched as
    // plain characters.
    EXPECT_DEATH(
        {
            EngineFixture f;
            PhysicsWorld world(f.engine);
            Meddler m;
            m.world = &world;
            world.add_step_listener(m);
            world.step(1.0f / 60);
        },
        "remove_step_listener\\(\\) called from inside a step listener's call");
#endif
}

}  // namespace
}  // namespace bl::test
