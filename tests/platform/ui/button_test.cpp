/*
 * Checks that clicking a button reaches the method named in its onClick only when the button is
 * interactable and its object active. A small scene holds the button and a probe that writes its
 * calls to the fixture's journal, so both click's return value and the journal show the outcome.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/support/probe.h"

namespace bl::test {
namespace {

TEST(Button, ClickCallsItsHandlerOnlyWhileInteractableAndShown) {
    struct Case {
        bool interactable;
        bool shown;
        bool called;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                         Case{false, false, false}}) {
        EngineFixture f;
        SceneBuilder b("S");
        b.object("Target").add("Probe").set("label", "target");
        auto button = b.object("Play");
        button.active(c.shown);
        button.add("Button").set("interactable", c.interactable).set("onClick", on_click("Target", "Ping"));
        f.engine.register_scene("S", [d = std::move(b).build()] { return d; });
        f.engine.load_scene("S");
        ASSERT_TRUE(f.engine.scene_errors().empty());
        // Drops whatever loading the scene wrote, leaving the click's own entries.
        f.journal.clear();
        // The lookup must also find inactive objects, as two cases hide the button.
        Button* play = f.engine.find_any("Play")->get_component<Button>();
        EXPECT_EQ(play->click(), c.called) << "interactable " << c.interactable << ", shown " << c.shown;
        EXPECT_EQ(f.journal, c.called ? std::vector<std::string>{"target ping"} : std::vector<std::string>{})
            << "interactable " << c.interactable << ", shown " << c.shown;
    }
}

}  // namespace
}  // namespace bl::test
