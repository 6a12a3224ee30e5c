// Changes made while the engine walks its objects, an object's components and
// children, or its hooks: each waits for the walk, or is refused with a line
// in the log, and nothing is freed under the walk (run these under ASan).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/probe.h"

namespace bl::test {
namespace {

// Points at the running fixture's lines, so component steps, which have no other link to the test,
// can write there. There is one pointer for the whole file, so two fixtures must not be alive at
// once; tests that loop build a fresh one in each round.
std::vector<std::string>* journal = nullptr;
void note(const std::string& line) {
    if (journal) journal->push_back(line);
}

/// Notes when it is enabled, disabled and stepped.
class Witness : public Component {
public:
    std::string label = "w";
    void OnEnable() override { note(label + " enable"); }
    void OnDisable() override { note(label + " disable"); }
    void Update() override { note(label + " update"); }
    static void describe(ClassBuilder<Witness>& c) { c.field("label", &Witness::label); }
};

/// What a spawner leaves behind.
class Leftover : public Component {
public:
    void OnEnable() override { note("leftover enable"); }
    void OnDisable() override { note("leftover disable"); }
    void Update() override { note("leftover update"); }
    static void describe(ClassBuilder<Leftover>&) {}
};

/// Leaves objects behind when it is disabled, as a manager tidying up might.
class Spawner : public Component {
public:
    int make = 1;
    bool keep = false;  // the objects it makes survive loads
    // Runs while the engine is destroying a scene or itself, so each create_object adds to the
    // objects being walked. The new component is enabled on the spot, which is why a Leftover
    // notes an enable even when its object is about to go.
    void OnDisable() override {
        for (int i = 0; i < make; ++i) {
            SceneObject& o = engine().create_object("Leftover");
            if (keep) o.survive_loads();
            o.add_component<Leftover>();
        }
    }
    static void describe(ClassBuilder<Spawner>& c) {
        c.field("make", &Spawner::make).field("keep", &Spawner::keep);
    }
};

/// Adds components to its own object when it is disabled.
class Grower : public Component {
public:
    // Kept so the test can ask each one whether it is alive after the host is destroyed; the
    // pointers are read before another frame runs.
    std::vector<Component*> added;
    void OnDisable() override {
        for (int i = 0; i < 20; ++i) added.push_back(&gameObject().add_component<Quiet>());
    }
    static void describe(ClassBuilder<Grower>&) {}
};

/// Moves its object to the root in its creation step.
class Leaver : public Component {
public:
    // Called while the parent is going through its children to activate them, so taking this child
    // out at once would change the list under that walk.
    void Awake() override { gameObject().set_parent(nullptr); }
    static void describe(ClassBuilder<Leaver>&) {}
};

/// Turns its object back on the first time it is turned off.
class Stubborn : public Component {
public:
    bool done = false;
    // Without the done check every later attempt to turn the object off would be undone, and
    // without the destroyed check an object on its way out would be turned on again.
    void OnDisable() override {
        if (done || gameObject().destroyed()) return;
        // Set before the call, so an OnDisable reached from inside set_active already finds it
        // true and returns.
        done = true;
        gameObject().set_active(true);
    }
    static void describe(ClassBuilder<Stubborn>&) {}
};

/// Turns a panel on when it is disabled.
class Opener : public Component {
public:
    // Filled from the scene's reference to another object. OnDisable uses it unchecked, so a scene
    // with an Opener must set it.
    SceneObject* panel = nullptr;
    void OnDisable() override { panel->set_active(true); }
    static void describe(ClassBuilder<Opener>& c) { c.field("panel", &Opener::panel); }
};

/// Runs a hook of its own while enabled, as a run's recorder does; the hook
/// may turn its object off, whose OnDisable then removes the running hook.
class Hooked : public Component {
public:
    bool hide_in_hook = false;
    int hook = 0;
    void OnEnable() override {
        // A label too long for the string's own buffer: read after a free, ASan sees it.
        std::string label(64, 'h');
        // With hide_in_hook set, set_active(false) calls OnDisable, which removes this very hook
        // while its body is still running. The note that follows reads the captured label, so the
        // engine must keep the callable alive until it returns. The four letters kept from the
        // label make the line "hhhh ran".
        hook = engine().add_hooks({[this, label] {
                                       if (hide_in_hook) gameObject().set_active(false);
                                       note(label.substr(0, 4) + " ran");
                                   },
                                   {}});
    }
    void OnDisable() override {
        engine().remove_hooks(hook);
        hook = 0;
    }
    static void describe(ClassBuilder<Hooked>&) {}
};

// Built once, on first use, and static so that it outlives each fixture's engine. A component has
// to be added here under its name before a scene can ask for it by that name.
const Registry& walks_registry() {
    static const Registry r = [] {
        Registry reg;
        register_platform_classes(reg);
        reg.add<Quiet>("Quiet");
        reg.add<Probe>("Probe");
        reg.add<Witness>("Witness");
        reg.add<Leftover>("Leftover");
        reg.add<Opener>("Opener");
        reg.add<Spawner>("Spawner");
        reg.add<Grower>("Grower");
        reg.add<Leaver>("Leaver");
        reg.add<Stubborn>("Stubborn");
        reg.add<Hooked>("Hooked");
        return reg;
    }();
    return r;
}

struct WalksFixture {
    // Declared before the engine, and so destroyed after it. A test can also reset the engine
    // early and still read what its components noted on the way out.
    std::vector<std::string> lines;
    std::unique_ptr<PrefStore> prefs = PrefStore::in_memory();
    // Held by pointer so a test can end the engine in mid-test. It is built from prefs, which must
    // therefore stay declared above it.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(walks_registry(), *prefs);
    WalksFixture() {
        journal = &lines;
        Probe::journal = &lines;
        engine->log().set_echo(false);
        engine->register_scene("Empty", [] { return SceneBuilder("Empty").build(); });
    }
    ~WalksFixture() {
        // The engine goes first, while both journals still point at lines, because destroying it
        // disables components that write notes. After an early reset by the test this does
        // nothing. Clearing the pointers afterwards keeps later notes from reaching a dead vector.
        engine.reset();
        journal = nullptr;
        Probe::journal = nullptr;
    }
    WalksFixture(const WalksFixture&) = delete;
    WalksFixture& operator=(const WalksFixture&) = delete;
    void scene(SceneBuilder b) {
        // Copied out before the builder is moved into the lambda below, which would leave nothing
        // dependable to read the name from.
        std::string name = b.peek().name;
        // The lambda keeps the built scene and returns a copy at each call, so loading the same
        // name again starts from the same data.
        engine->register_scene(name, [data = std::move(b).build()] { return data; });
        engine->load_scene(name);
        EXPECT_TRUE(engine->scene_errors().empty());
    }
    // Matches whole lines, so "w disable" does not count "other disable"; logged() below looks for
    // a part of a line instead.
    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::ranges::count(lines, line));
    }
    bool logged(const std::string& part) const {
        return std::ranges::any_of(engine->log().lines(),
                                   [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::size_t named(const std::string& name) const {
        return static_cast<std::size_t>(std::ranges::count_if(
            engine->objects(), [&](const SceneObject* o) { return o->name() == name; }));
    }
};

// Without keep, the 40 objects are enabled, then disabled with the old scene, and none is updated
// later. With keep, all 40 stay, so there are 40 - 40 = 0 disables and 40 updates in the next
// frame.
TEST(Walks, ObjectsMadeInOnDisableDuringASceneSwitchGoWithTheOldSceneUnlessTheySurvive) {
    struct Case {
        bool keep;
        std::size_t left;  // "Leftover" objects in the next scene
    };
    for (const Case c : {Case{false, 0}, Case{true, 40}}) {
        WalksFixture f;
        SceneBuilder b("Old");
        // Enough objects made mid-walk that the list of objects must grow.
        b.object("Manager").add("Spawner").set("make", 40).set("keep", c.keep);
        // Placed after the spawner, so its single disable shows that the walk went on past the
        // additions, neither skipping an object nor visiting it twice.
        b.object("Other").add("Witness").set("label", "other");
        f.scene(std::move(b));
        f.engine->load_scene("Empty");
        EXPECT_EQ(f.engine->scene_name(), "Empty");
        EXPECT_EQ(f.named("Leftover"), c.left) << "keep " << c.keep;
        EXPECT_EQ(f.count("other disable"), 1u);
        EXPECT_EQ(f.logged("was made while its scene was being destroyed"), !c.keep);
        // Each made object was enabled, and those that went were disabled.
        EXPECT_EQ(f.count("leftover enable"), 40u);
        EXPECT_EQ(f.count("leftover disable"), 40 - c.left);
        f.engine->run_frame(1.0 / 60);
        EXPECT_EQ(f.count("leftover update"), c.left);
    }
}

TEST(Walks, ObjectsMadeInOnDisableWhileTheEngineGoesAreDestroyedToo) {
    WalksFixture f;
    SceneBuilder b("Old");
    b.object("Manager").add("Spawner").set("make", 40);
    // A spawner that itself survives loads and whose object does too, so the engine's end has to
    // clear up both kinds: 40 + 1 = 41 enables, matched by 41 disables.
    b.object("Survivor").add("Spawner").set("make", 1).set("keep", true);
    f.scene(std::move(b));
    f.engine->find("Survivor")->survive_loads();
    f.engine.reset();
    EXPECT_EQ(f.count("leftover enable"), 41u);
    EXPECT_EQ(f.count("leftover disable"), 41u);
}

TEST(Walks, ComponentsAddedInOnDisableToAnObjectBeingDestroyedAreBornGone) {
    WalksFixture f;
    SceneObject& host = f.engine->create_object("Host");
    auto& grower = host.add_component<Grower>();
    // Added after the Grower, so its one disable shows the walk over the components still reached
    // it after twenty were added in the middle.
    host.add_component<Witness>();
    f.engine->destroy(host);
    ASSERT_EQ(grower.added.size(), 20u);
    // Reads the components after destroy() but before the next frame, so their memory must still
    // be there although they count as gone.
    for (Component* c : grower.added) EXPECT_FALSE(c->alive());
    EXPECT_EQ(f.count("w disable"), 1u);
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(f.engine->find_any("Host"), nullptr);
}

TEST(Walks, AChildLeavingItsParentInAwakeLeavesItsSiblingsToBeActivated) {
    WalksFixture f;
    SceneBuilder b("S");
    // Starts off, so the children's Awake waits for set_active(true) and both run inside one walk
    // over the children. Runaway comes first: were it taken out at once, Kid would slide into the
    // place already visited and be missed.
    auto parent = b.object("Parent").active(false);
    parent.child("Runaway").add("Leaver");
    parent.child("Kid").add("Probe").set("label", "kid");
    f.scene(std::move(b));
    SceneObject& p = *f.engine->find_any("Parent");
    p.set_active(true);
    EXPECT_EQ(f.count("kid awake"), 1u);
    EXPECT_EQ(f.engine->find("Runaway")->parent(), nullptr);  // moved when the walk ended
    ASSERT_EQ(p.children().size(), 1u);
    EXPECT_EQ(p.children()[0]->name(), "Kid");
}

TEST(Walks, AnObjectTurnedBackOnInOnDisableEndsWhollyOn) {
    WalksFixture f;
    SceneObject& o = f.engine->create_object("O");
    // Stubborn is added before the Witness, so the object is on again before the Witness has its
    // turn. The Witness must then see no disable at all, and still be updated in the next frame.
    o.add_component<Stubborn>();
    o.add_component<Witness>();
    o.set_active(false);
    EXPECT_TRUE(o.active_in_hierarchy());
    EXPECT_EQ(f.count("w disable"), 0u);
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(f.count("w update"), 1u);
}

TEST(Walks, AnObjectTurnedOnWhileItsSceneIsDestroyedIsTurnedOnOnlyIfItStays) {
    for (const bool survives : {false, true}) {
        WalksFixture f;
        SceneBuilder b("Old");
        // The closer goes first, and turns on the panel that is to go next.
        b.object("Closer").add("Opener").set("panel", ref("Panel"));
        b.object("Panel").active(false).add("Witness").set("label", "panel");
        f.scene(std::move(b));
        if (survives) f.engine->find_any("Panel")->survive_loads();
        f.engine->load_scene("Empty");
        // A panel that goes with the scene is never enabled, so it has no disable to send either.
        // One that survives is enabled once and is still on at this point; the counts are taken
        // before the fixture ends the engine.
        EXPECT_EQ(f.count("panel enable"), survives ? 1u : 0u) << "survives " << survives;
        EXPECT_EQ(f.count("panel disable"), 0u) << "survives " << survives;
    }
}

TEST(Hooks, AHookWhoseComponentRemovesItMidRunEndsItsRunAndRunsNoMore) {
    WalksFixture f;
    SceneObject& o = f.engine->create_object("Recorder");
    auto& h = o.add_component<Hooked>();
    h.hide_in_hook = true;
    int after = 0;
    // Added after the component's hook, so it stands behind the one that removes itself and would
    // lose its turn if the removal shifted the list.
    f.engine->add_hooks({[&] { ++after; }, {}});
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(f.count("hhhh ran"), 1u);
    EXPECT_EQ(after, 1) << "the next hook keeps its turn";
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(f.count("hhhh ran"), 1u);
    EXPECT_EQ(after, 2);
}

TEST(Hooks, AHookRemovingItselfOrAnotherMidRunLeavesTheRestTheirTurn) {
    for (const int removes : {0, 1, 2}) {  // the hook the first one removes
        WalksFixture f;
        std::vector<int> ran;
        // Given its full size first because the first hook refers to it before the other ids are
        // known; they are filled in by the time a frame runs the hook.
        std::vector<int> ids(3);
        ids[0] = f.engine->add_hooks({[&, removes] {
                                          ran.push_back(0);
                                          f.engine->remove_hooks(ids[static_cast<std::size_t>(removes)]);
                                      },
                                      {}});
        ids[1] = f.engine->add_hooks({[&] { ran.push_back(1); }, {}});
        ids[2] = f.engine->add_hooks({[&] { ran.push_back(2); }, {}});
        f.engine->run_frame(1.0 / 60);
        std::vector<int> want{0, 1, 2};
        // Erases by value: removing hook 1 leaves 0, 2 and removing hook 2 leaves 0, 1. Removing
        // hook 0 changes nothing here, since it has already noted its run.
        if (removes > 0) std::erase(want, removes);
        EXPECT_EQ(ran, want) << "removes " << removes;
    }
}

TEST(Hooks, AHookAddedByAHookFirstRunsInTheNextFrame) {
    WalksFixture f;
    std::vector<std::string> ran;
    bool added = false;
    f.engine->add_hooks({[&] {
                             ran.emplace_back("adder");
                             // The adder still notes its run in the second frame but adds nothing
                             // more. Of the 40 new hooks just the first makes a note, so that
                             // frame adds "adder" and one "new".
                             if (added) return;
                             added = true;
                             // Enough of them that the list must grow under the running hook.
                             for (int i = 0; i < 40; ++i)
                                 f.engine->add_hooks({[&ran, i] {
                                                          if (i == 0) ran.emplace_back("new");
                                                      },
                                                      {}});
                         },
                         {}});
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(ran, (std::vector<std::string>{"adder"}));
    f.engine->run_frame(1.0 / 60);
    EXPECT_EQ(ran, (std::vector<std::string>{"adder", "adder", "new"}));
}

// Each case moves Kid once and checks what is sent during the move and what waits for the next
// frame. Leaving an inactive parent sends Awake and the enable at once, while Start waits for the
// frame. Going from one active place to another sends nothing.
TEST(Reparenting, SendsTheEnableOrDisableTheMoveImplies) {
    struct Case {
        const char* from;  // the parent before: "" for the root
        const char* to;
        std::vector<std::string> at_move;
        std::vector<std::string> next_frame;
    };
    const Case cases[] = {
        {"", "Off", {"w disable"}, {}},
        {"On", "Off", {"w disable"}, {}},
        {"Off", "", {"kid awake", "w enable"}, {"kid start", "kid update", "w update"}},
        {"Off", "On", {"kid awake", "w enable"}, {"kid start", "kid update", "w update"}},
        {"On", "", {}, {"kid update", "w update"}},
    };
    for (const Case& c : cases) {
        WalksFixture f;
        SceneBuilder b("S");
        b.object("On");
        b.object("Off").active(false);
        // An empty from means the root, so its first character is tested rather than the pointer,
        // which is never null.
        auto kid = *c.from ? b.existing(c.from)->child("Kid") : b.object("Kid");
        kid.add("Probe").set("label", "kid");
        kid.add("Witness");
        f.scene(std::move(b));
        // Lets a Kid that begins active get its Awake and Start over with, so that what is noted
        // after the clear comes from the move. A Kid under Off has had neither yet.
        f.engine->run_frame(1.0 / 60);
        f.lines.clear();
        f.engine->find_any("Kid")->set_parent(*c.to ? f.engine->find_any(c.to) : nullptr);
        EXPECT_EQ(f.lines, c.at_move) << c.from << " -> " << c.to;
        f.lines.clear();
        f.engine->run_frame(1.0 / 60);
        EXPECT_EQ(f.lines, c.next_frame) << c.from << " -> " << c.to;
    }
}

TEST(Reparenting, UnderItsOwnChildOrADestroyedObjectIsRefusedWithALine) {
    WalksFixture f;
    SceneObject& top = f.engine->create_object("Top");
    SceneObject& mid = f.engine->create_object("Mid");
    SceneObject& gone = f.engine->create_object("Gone");
    mid.set_parent(&top);
    // Would close a loop, as Mid already lies under Top. The refusal leaves Top at the root.
    top.set_parent(&mid);
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_TRUE(f.logged("Object 'Top' cannot become a child of 'Mid', which lies under it"));
    f.engine->destroy(gone);
    // Uses the destroyed object before any frame has run. The refusal must also leave Mid under
    // its old parent, not drop it to the root.
    mid.set_parent(&gone);
    EXPECT_EQ(mid.parent(), &top);
    EXPECT_TRUE(f.logged("Object 'Mid' cannot become a child of 'Gone', which is destroyed"));
}

}  // namespace
}  // namespace bl::test
