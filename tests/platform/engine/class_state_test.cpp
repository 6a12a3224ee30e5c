// Class-wide state belongs to the engine that runs: a second engine (the app
// a replay check builds inside a live one) leaves the first's alone.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/probe.h"

namespace bl::test {
namespace {

class Keeper : public Component {
public:
    static Slot<Keeper> Instance;
    static int tally;   // a class field, as the console sees one
    static int hidden;  // kept per engine without being a field
    void Awake() override {
        if (Instance.empty()) Instance.set(this);
    }
    static void describe(ClassBuilder<Keeper>& c) {
        c.slot(&Keeper::Instance)
            .class_field("tally", &Keeper::tally)
            .class_state(&Keeper::hidden)
            .on_reset([] {
                Instance.clear();
                tally = 0;
                hidden = 0;
            });
    }
};
Slot<Keeper> Keeper::Instance;
int Keeper::tally = 0;
int Keeper::hidden = 0;

const Registry& keeper_registry() {
    static const Registry r = [] {
        Registry reg;
        reg.add<Keeper>("Keeper");
        return reg;
    }();
    return r;
}

/// An engine whose one object carries a keeper that has set the class-wide values.
struct EngineRun {
    std::unique_ptr<PrefStore> prefs = PrefStore::in_memory();
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(keeper_registry(), *prefs);
    Keeper* keeper = nullptr;
    explicit EngineRun(int value) {
        engine->log().set_echo(false);
        keeper = &engine->create_object("K").add_component<Keeper>();
        Keeper::tally = value;
        Keeper::hidden = value * 10;
    }
    void expect_live(int value) const {
        EXPECT_EQ(Keeper::Instance.get(), keeper);
        EXPECT_EQ(Keeper::tally, value);
        EXPECT_EQ(Keeper::hidden, value * 10);
    }
};

TEST(ClassState, ASecondEngineStartsAfreshAndGivesTheFirstItsOwnBack) {
    EngineRun first(5);
    {
        auto prefs = PrefStore::in_memory();
        Engine second(keeper_registry(), *prefs);
        EXPECT_TRUE(Keeper::Instance.empty());
        EXPECT_EQ(Keeper::tally, 0);
        EXPECT_EQ(Keeper::hidden, 0);
        second.create_object("K2").add_component<Keeper>();
        Keeper::tally = 9;
        second.run_frame(1.0 / 60);
    }
    first.expect_live(5);
}

TEST(ClassState, EnginesThatTakeTurnsEachFindTheirOwn) {
    EngineRun first(5);
    EngineRun second(7);
    first.engine->run_frame(1.0 / 60);
    first.expect_live(5);
    second.engine->run_frame(1.0 / 60);
    second.expect_live(7);
    first.engine->run_frame(1.0 / 60);
    first.expect_live(5);
    // The older one going leaves the newer one's alone.
    second.engine->run_frame(1.0 / 60);
    first.engine.reset();
    second.expect_live(7);
}

}  // namespace
}  // namespace bl::test
