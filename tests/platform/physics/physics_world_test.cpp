#include <gtest/gtest.h>

#include "platform/physics/rigidbody.h"
#include "tests/platform/physics/physics_fixture.h"

namespace bl::test {
namespace {

void add_box(SceneBuilder& b, const std::string& name, Vec3 at, bool kinematic = false) {
    auto o = b.object(name).at(at);
    o.add("Rigidbody").set("mass", 2.0f).set("isKinematic", kinematic);
    o.add("BoxCollider");
    o.add("Probe").set("label", name);
}

TEST(PhysicsWorld, FallingBoxComesToRestOnTheGroundWithOneCollision) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 3, 0});
    f.load(std::move(b));
    f.seconds(3);
    SceneObject& box = f.obj("Box");
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box.get_component<Rigidbody>()->velocity.length(), 0, 0.05f);
    EXPECT_EQ(f.contacts(), std::vector<std::string>{"Box collision Ground"});
    EXPECT_TRUE(f.world.is_dynamic(box));
}

TEST(PhysicsWorld, TriggerFiresOncePerEntryAndAgainAfterLeaving) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 6, 0});
    auto gate = b.object("Gate").at({0, 3, 0});
    gate.add("BoxCollider").set("size", Vec3{4, 1, 4}).set("isTrigger", true);
    gate.add("Probe").set("label", "Gate");
    f.load(std::move(b));
    f.seconds(2.5);
    std::vector<std::string> once{"Box trigger Gate", "Gate trigger Box", "Box collision Ground"};
    EXPECT_EQ(f.contacts(), once);
    // Lifted above the gate by the game: it falls through it again.
    f.obj("Box").transform().set_position({0, 6, 0});
    f.seconds(2.5);
    EXPECT_EQ(f.contacts().size(), 6u);
}

TEST(PhysicsWorld, OnlyBodiesOfTheirOwnMoveCollide) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    // Course geometry overlapping course geometry, a trigger in the ground, a
    // kinematic body resting in the ground: none of it is a contact.
    auto wall = b.object("Wall").at({5, 0, 0});
    wall.add("BoxCollider").set("size", Vec3{1, 3, 1});
    wall.add("Probe").set("label", "Wall");
    auto pit = b.object("Pit").at({-5, 0, 0});
    pit.add("BoxCollider").set("size", Vec3{2, 2, 2}).set("isTrigger", true);
    pit.add("Probe").set("label", "Pit");
    add_box(b, "Held", {0, 0.2f, 8}, true);
    f.load(std::move(b));
    f.seconds(1);
    EXPECT_TRUE(f.contacts().empty());
    EXPECT_EQ(f.obj("Held").transform().position().y, 0.2f);  // kinematic: stays where it is put
    EXPECT_FALSE(f.world.is_dynamic(f.obj("Held")));
}

TEST(PhysicsWorld, KinematicSwitchHoldsAndReleasesABody) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 4, 0}, true);
    f.load(std::move(b));
    SceneObject& box = f.obj("Box");
    auto* rb = box.get_component<Rigidbody>();
    f.seconds(1);
    EXPECT_EQ(box.transform().position().y, 4.0f);
    // A kinematic body follows its transform.
    box.transform().set_position({2, 5, 0});
    f.frames(2);
    EXPECT_EQ(box.transform().position().x, 2.0f);
    rb->set_kinematic(false);
    f.seconds(2);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box.transform().position().x, 2.0f, 0.01f);
    rb->set_kinematic(true);
    box.transform().set_position({2, 3, 0});
    f.seconds(1);
    EXPECT_EQ(box.transform().position().y, 3.0f);
}

TEST(PhysicsWorld, MovingColliderBecomesAKinematicPropThatPushes) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 0.5f, 0});
    auto pusher = b.object("Pusher").at({-2, 1, 0});
    pusher.add("BoxCollider").set("size", Vec3{1, 2, 3});
    pusher.add("Probe").set("label", "Pusher");
    f.load(std::move(b));
    f.seconds(0.5);
    SceneObject& p = f.obj("Pusher");
    EXPECT_FALSE(f.world.is_moving_prop(p));
    for (int i = 0; i < 120; ++i) {  // 2 m/s along +x
        p.transform().set_position(p.transform().position() + Vec3{2.0f / 60, 0, 0});
        f.frames(1);
    }
    EXPECT_TRUE(f.world.is_moving_prop(p));
    EXPECT_GT(f.obj("Box").transform().position().x, 1.2f);
    auto c = f.contacts();
    EXPECT_NE(std::find(c.begin(), c.end(), "Pusher collision Box"), c.end());
}

TEST(PhysicsWorld, DeactivatedObjectsLeaveTheWorldAndComeBack) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 0.5f, 0});
    auto level = b.object("Level");
    auto gate = level.child("Gate").at({0, 0.5f, 0});
    gate.add("BoxCollider").set("isTrigger", true).set("size", Vec3{3, 3, 3});
    gate.add("Probe").set("label", "Gate");
    f.load(std::move(b));
    auto triggers = [&f] {
        auto c = f.contacts();
        return std::count_if(c.begin(), c.end(),
                             [](const std::string& s) { return s.find("trigger") != s.npos; });
    };
    f.frames(2);
    EXPECT_EQ(f.world.object_count(), 3u);
    EXPECT_EQ(triggers(), 2);          // the box stands in the gate from the start
    f.obj("Level").set_active(false);  // a parent switched off takes its colliders along
    f.frames(2);
    EXPECT_FALSE(f.world.contains(f.obj("Gate")));
    EXPECT_EQ(f.world.object_count(), 2u);
    f.obj("Level").set_active(true);
    f.frames(2);
    EXPECT_TRUE(f.world.contains(f.obj("Gate")));
    EXPECT_EQ(triggers(), 4);  // back in the world: a new entry
    f.engine.destroy(f.obj("Box"));
    f.frames(2);
    EXPECT_EQ(f.world.object_count(), 2u);
}

TEST(PhysicsWorld, PausedGameStepsNothingAndRenderPoseLiesBetweenSteps) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_box(b, "Box", {0, 10, 0});
    f.load(std::move(b));
    f.frames(30);
    const auto steps = f.world.steps();
    const float y = f.obj("Box").transform().position().y;
    f.engine.set_time_scale(0);
    f.frames(30);
    EXPECT_EQ(f.world.steps(), steps);
    EXPECT_EQ(f.obj("Box").transform().position().y, y);
    f.engine.set_time_scale(1);
    f.frames(1, 1.0 / 120);  // half a step: the drawn pose trails the simulated one
    f.frames(1, 1.0 / 120);
    f.frames(1, 1.0 / 120);
    Pose drawn = f.world.render_pose(f.obj("Box"));
    float now = f.obj("Box").transform().position().y;
    EXPECT_GT(drawn.position.y, now);
    EXPECT_NEAR(f.world.interpolation(), 0.5f, 1e-3f);
}

TEST(PhysicsWorld, ALongFrameStepsTwelveTimesAndLosesTheRestOfItsTime) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_box(b, "Box", {0, 10, 0});
    f.load(std::move(b));
    struct Case {
        double frame;       // seconds of game time
        std::int64_t runs;  // fixed steps it runs
    };
    // A stall of a second, then ordinary frames: none of them runs the time the stall lost.
    for (const Case c : {Case{1.0, PhysicsWorld::kMaxStepsPerFrame}, Case{1.0 / 60, 1}, Case{1.0 / 60, 1},
                         Case{0.5, PhysicsWorld::kMaxStepsPerFrame}, Case{1.0 / 30, 2}}) {
        const std::int64_t before = f.world.steps();
        f.frames(1, c.frame);
        EXPECT_EQ(f.world.steps() - before, c.runs) << "a frame of " << c.frame << " s";
        EXPECT_LT(f.world.interpolation(), 1.0f);
    }
}

TEST(PhysicsWorld, ContactStepsMayChangeTheWorld) {
    // Both gates are switched off while the first contact of the frame is being
    // handed out (as a checkpoint switches itself off): that contact reaches
    // the box only, the other gate's contact is dropped.
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 0.505f, 0});  // a few millimetres above the ground
    for (const char* n : {"A", "B"}) {
        auto g = b.object(n).at({0, 0.5f, 0});
        g.add("BoxCollider").set("isTrigger", true).set("size", Vec3{3, 3, 3});
        g.add("Probe").set("label", n);
    }
    f.load(std::move(b));
    f.world.set_contact_observer([&f](SceneObject&, SceneObject& other, bool trigger) {
        if (trigger) f.obj("A").set_active(false), f.obj("B").set_active(false);
        (void)other;
    });
    f.frames(3);
    auto c = f.contacts();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(
        std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.find("trigger") != s.npos; }),
        1);
    EXPECT_TRUE(c[0] == "Box trigger A" || c[0] == "Box trigger B") << c[0];
}

}  // namespace
}  // namespace bl::test

namespace bl::test {
namespace {

// What a run meets, step by step: the listeners hear every step in order, the
// step of a contact is the step it began in, and a world that has emptied
// starts anew, so that a scene loaded again plays exactly as the first time.
struct StepLog final : StepListener {
    PhysicsWorld* world = nullptr;
    SceneObject* world_object = nullptr;
    std::vector<std::string> lines;
    void before_step(std::int64_t step) override { lines.push_back("before " + std::to_string(step)); }
    void after_step(std::int64_t step) override {
        const Pose p = world->simulated_pose(*world_object);
        lines.push_back("after " + std::to_string(step) + " y=" + std::to_string(p.position.y));
    }
};

TEST(PhysicsWorld, ListenersHearEveryStepAndAContactNamesItsOwnStep) {
    PhysicsFixture f;
    SceneBuilder b("T");
    add_ground(b);
    add_box(b, "Box", {0, 0.505f, 0});  // a few millimetres above the ground
    f.load(std::move(b));
    StepLog log;
    log.world = &f.world;
    log.world_object = &f.obj("Box");
    f.world.add_step_listener(log);
    std::int64_t contact = -1;
    f.world.set_contact_observer([&](SceneObject&, SceneObject&, bool) { contact = f.world.contact_step(); });
    f.frames(1, 3.0 / 60);  // one frame of three steps
    f.world.remove_step_listener(log);
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[0], "before 1");
    EXPECT_EQ(log.lines[5].substr(0, 8), "after 3 ");
    EXPECT_NE(log.lines[1], log.lines[3]) << "each step's own pose";
    EXPECT_GE(contact, 1);
    EXPECT_LE(contact, 3);  // dispatched after the frame, named by its step
    EXPECT_EQ(f.world.contact_step(), 3);
}

TEST(PhysicsWorld, AnEmptiedWorldStartsAnewAndASceneReplaysAsAtFirst) {
    // A pile of boxes touching each other at many points, where the order in
    // which Bullet meets its contacts shows in the result.
    auto pile = [](const std::string& scene, int boxes) {
        SceneBuilder b(scene);
        add_ground(b);
        for (int i = 0; i < boxes; ++i)
            add_box(b, "Box" + std::to_string(i),
                    {0.37f * static_cast<float>(i % 3) - 0.3f, 0.6f + 1.1f * static_cast<float>(i),
                     0.29f * static_cast<float>(i % 2)});
        return b;
    };
    auto run = [&](PhysicsFixture& f) {
        f.load(pile("Pile", 12));
        std::string trace;
        for (int i = 0; i < 240; ++i) {
            f.frames(1);
            const Pose p = f.world.simulated_pose(f.obj("Box11"));
            trace += std::to_string(p.position.x) + " " + std::to_string(p.position.y) + " " +
                     std::to_string(p.rotation.w) + "\n";
        }
        return trace;
    };
    PhysicsFixture fresh;
    const std::string first = run(fresh);
    PhysicsFixture used;
    used.load(pile("Before", 30));  // another scene, other bodies, other contacts
    used.frames(200);
    used.load(SceneBuilder("Empty"));
    EXPECT_TRUE(used.world.begin_anew());
    EXPECT_FALSE((used.load(pile("Pile", 12)), used.world.begin_anew())) << "the world holds a scene";
    used.load(SceneBuilder("Empty"));
    EXPECT_TRUE(used.world.begin_anew());
    EXPECT_EQ(run(used), first);
}

}  // namespace
}  // namespace bl::test
