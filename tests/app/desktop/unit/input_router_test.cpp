// Keys, pointers and focus as the desktop's input router hands them to the
// game: bound keys press the action's game key, several keys of one action
// hold it together, and losing the focus lets go of everything.
#include "app/desktop/input_router.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/desktop/settings.h"
#include "platform/engine/engine.h"
#include "platform/input/keyboard.h"
#include "tests/support/probe.h"

namespace desktop {
namespace {

// Everything but the type and the key code stays zero, SDL's repeat flag included, so a second
// key-down sent through this helper looks the same as a first one.
SDL_Event key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}

// SDL's button events carry whole pixels, so a fractional coordinate is cut toward zero here.
SDL_Event mouse_button(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    return e;
}

SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// GoogleTest builds a new fixture for each test, so no held key, pointer or rebinding carries over
// from one test to the next.
class InputRouterTest : public ::testing::Test, protected bl::test::EngineFixture {
protected:
    // The tests lean on the default bindings, such as Up and W for accelerate or Escape and P for
    // pause; changing those defaults breaks the expectations below.
    InputRouterTest() { router.bind(Settings{}); }
    // The window size passed here fixes the numbers the tilt tests expect: at 1280 wide the centre
    // is x = 640.
    void send(const SDL_Event& e) { router.handle(e, engine, 1280, 720); }
    // Asks the engine's keyboard, which the game reads, while router.intent() gives the router's
    // own view; a press has to show up in both.
    bool held(int code) { return engine.keyboard().held(code); }

    InputRouter router;
};

TEST_F(InputRouterTest, ABoundLetterPressesTheActionsGameKeyAsWellAsItsOwn) {
    send(key(SDLK_w, true));
    EXPECT_TRUE(router.intent(false).accelerate);
    EXPECT_TRUE(held(bl::key::Up));
    EXPECT_TRUE(held('w'));
    send(key(SDLK_w, false));
    EXPECT_FALSE(router.intent(false).accelerate);
    EXPECT_FALSE(held(bl::key::Up));
    EXPECT_FALSE(held('w'));
}

TEST_F(InputRouterTest, TwoKeysOfOneActionHoldItUntilBothAreUp) {
    send(key(SDLK_UP, true));
    send(key(SDLK_w, true));
    // The arrow's own code is also the accelerator's game key, so releasing it must not lift that
    // code while W holds it too.
    send(key(SDLK_UP, false));
    EXPECT_TRUE(held(bl::key::Up)) << "W still holds the accelerator";
    EXPECT_TRUE(router.intent(false).accelerate);
    send(key(SDLK_w, false));
    EXPECT_FALSE(held(bl::key::Up));
}

TEST_F(InputRouterTest, AutoRepeatAndStrayReleasesChangeNothing) {
    send(key(SDLK_d, false));  // pressed before the window saw it
    EXPECT_FALSE(held(bl::key::Right));
    send(key(SDLK_d, true));
    // If each key-down added a holder, two would stand here and the single release below would
    // leave Right stuck.
    send(key(SDLK_d, true));  // auto-repeat
    send(key(SDLK_d, false));
    EXPECT_FALSE(held(bl::key::Right)) << "one release ends one press, repeats or not";
}

TEST_F(InputRouterTest, LosingTheFocusLetsGoOfKeysAndPointers) {
    send(key(SDLK_a, true));
    send(key(SDLK_SPACE, true));
    send(mouse_button(100, 200, true));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(focus);
    EXPECT_FALSE(held(bl::key::Left));
    EXPECT_FALSE(held(bl::key::Space));
    const DrivingIntent d = router.intent(false);
    EXPECT_FALSE(d.left || d.handbrake);
    // The pointer stays in the list after the focus is lost, so that its release edge can still be
    // seen.
    ASSERT_EQ(router.pointers().size(), 1u);
    EXPECT_FALSE(router.pointers()[0].down);
    EXPECT_TRUE(router.pointers()[0].released) << "a held button sees its pointer go up";
    // The keys come back once pressed again.
    send(key(SDLK_a, false));
    // The release just before this finds A already let go and must not spoil this new press.
    send(key(SDLK_a, true));
    EXPECT_TRUE(held(bl::key::Left));
}

TEST_F(InputRouterTest, PointerEdgesLastOneFrame) {
    send(mouse_button(640, 360, true));
    ASSERT_EQ(router.pointers().size(), 1u);
    EXPECT_TRUE(router.pointers()[0].pressed);
    EXPECT_TRUE(router.pointers()[0].down);
    // Ends the press edge but not the hold: pressed clears while down stays true until the button
    // comes up.
    router.end_frame();
    EXPECT_FALSE(router.pointers()[0].pressed);
    EXPECT_TRUE(router.pointers()[0].down);
    send(mouse_button(650, 370, false));
    EXPECT_TRUE(router.pointers()[0].released);
    EXPECT_FLOAT_EQ(router.pointers()[0].x, 650);
    router.end_frame();
    EXPECT_FALSE(router.pointers()[0].released);
}

TEST_F(InputRouterTest, TheMouseTiltsOnlyWhenAskedAndKeysOverrideIt) {
    // The left edge of the window gives full left, -1, and the centre gives 0.
    send(mouse_motion(0, 360));
    EXPECT_FLOAT_EQ(router.intent(true).tilt, -1.0f);
    EXPECT_FLOAT_EQ(router.intent(false).tilt, 0.0f);
    send(mouse_motion(640, 360));
    EXPECT_FLOAT_EQ(router.intent(true).tilt, 0.0f);
    // The mouse rests at the centre, so the full 1 can come only from the key.
    send(key(SDLK_RIGHT, true));
    EXPECT_FLOAT_EQ(router.intent(true).tilt, 1.0f);
}

TEST_F(InputRouterTest, ADevicesTiltSteersBeforeTheMouseWithinItsRangeAndKeysOverrideIt) {
    // Left at the far edge, the mouse alone would give -1, which shows that the device's tilt
    // replaces it.
    send(mouse_motion(0, 360));
    router.set_device_tilt(0.25f);
    EXPECT_FLOAT_EQ(router.intent(true).tilt, 0.25f) << "the device's tilt, not the mouse's x";
    router.set_device_tilt(3.0f);
    EXPECT_FLOAT_EQ(router.intent(true).tilt, 1.0f) << "held to the wheel's range";
    router.set_device_tilt(-0.5f);
    // The key replaces the tilt and is not added to it: a sum would give -0.5 + 1 = 0.5.
    send(key(SDLK_RIGHT, true));
    EXPECT_FLOAT_EQ(router.intent(true).tilt, 1.0f) << "a steering key still steers";
}

// The vectors are compared in order: the key's own code comes first, then its action's game key.
TEST_F(InputRouterTest, AKeyStandsForItsOwnCodeAndItsActionsGameKey) {
    // P is bound to pause, so the window treats it as Escape too (it pauses
    // and resumes a race); W is a driving key, P and Tab are not.
    EXPECT_EQ(router.game_codes(SDLK_p), (std::vector<int>{'p', bl::key::Escape}));
    EXPECT_EQ(router.game_codes(SDLK_w), (std::vector<int>{'w', bl::key::Up}));
    EXPECT_EQ(router.game_codes(SDLK_TAB), (std::vector<int>{bl::key::Tab}));
    EXPECT_EQ(router.game_codes(SDLK_F1), (std::vector<int>{bl::key::F1}));
    EXPECT_TRUE(router.drives(SDLK_w));
    EXPECT_TRUE(router.drives(SDLK_SPACE));
    EXPECT_FALSE(router.drives(SDLK_p));
    EXPECT_FALSE(router.drives(SDLK_TAB));
}

TEST_F(InputRouterTest, RebindingMovesAnActionToOtherKeys) {
    Settings s;
    s.keys[static_cast<std::size_t>(Action::accelerate)] = {"I", "No Such Key"};
    router.bind(s);
    send(key(SDLK_w, true));
    EXPECT_FALSE(router.intent(false).accelerate) << "W is no longer bound";
    send(key(SDLK_i, true));
    EXPECT_TRUE(router.intent(false).accelerate);
    // The names are listed as the settings give them, even the one that matches no key.
    EXPECT_EQ(router.keys_of(Action::accelerate), "I / No Such Key");
}

// The first countdowns' key caps name the keys bound, as a cap would.
TEST_F(InputRouterTest, AKeyCapShowsTheFirstKeysBoundInCapitals) {
    EXPECT_EQ(router.cap_of(Action::accelerate), "UP / W");
    EXPECT_EQ(router.cap_of(Action::pause), "ESC / P");
    // The second argument limits how many keys the cap names.
    EXPECT_EQ(router.cap_of(Action::left, 1), "LEFT");
    Settings s;
    // With three keys bound, the cap stops at two unless told otherwise, so K is left out.
    s.keys[static_cast<std::size_t>(Action::brake)] = {"Keypad 2", "J", "K"};
    router.bind(s);
    EXPECT_EQ(router.cap_of(Action::brake), "KEYPAD 2 / J");
}

}  // namespace
}  // namespace desktop
