#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/platform_classes.h"
#include "platform/prefs/pref_store.h"

namespace bl::test {

/// A component that records what happened to it, in one shared journal.
class Probe : public Component {
public:
    std::string label;
    int value = 0;
    float speed = 0;
    SceneObject* other = nullptr;
    std::vector<int> numbers;

    static std::vector<std::string>* journal;

    void Awake() override { note("awake"); }
    void Start() override { note("start"); }
    void Update() override { note("update"); }
    void OnTriggerEnter(SceneObject& o) override { note("trigger " + o.name()); }
    void OnCollisionEnter(SceneObject& o) override { note("collision " + o.name()); }
    void Ping() { note("ping"); }
    void Add(int n) { value += n; }
    int Twice(int n) const { return 2 * n; }
    void note(const std::string& what) {
        if (journal) journal->push_back(label + " " + what);
    }
    static void describe(ClassBuilder<Probe>& c);
};

/// A component with no frame step of its own.
class Quiet : public Component {
public:
    int n = 0;
    static void describe(ClassBuilder<Quiet>& c) { c.field("n", &Quiet::n); }
};

const Registry& test_registry();

/// An engine over an in-memory store with the test registry.
struct EngineFixture {
    std::unique_ptr<PrefStore> prefs = PrefStore::in_memory();
    Engine engine{test_registry(), *prefs};
    std::vector<std::string> journal;
    EngineFixture() {
        Probe::journal = &journal;
        engine.log().set_echo(false);
    }
    ~EngineFixture() { Probe::journal = nullptr; }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine.run_frame(dt);
    }
};

}  // namespace bl::test
