/*
 * Checks how JarLoader's static functions reach a Java helper through the engine's JavaBridge, and
 * what they return when the helper, the activity or the engine is not there. The tests run on a
 * real app with an empty scene and swap in a bridge with provide() when they need to see the calls
 * or make them fail. JarLoader keeps its handles and flags in static members, which are shared
 * between calls, so the order of calls within a test matters.
 */
#include "game/promo/jar_loader.h"

#include <gtest/gtest.h>

#include "platform/android/device_info.h"
#include "platform/android/java_bridge.h"
#include "tests/game/promo/promo_fixture.h"

namespace {

using promo::test::PromoApp;
using promo::test::TempDir;

/// A device on which the helper cannot be reached: the attach fails, or the
/// helper class is missing.
class FailingBridge final : public bl::JavaBridge {
public:
    // Attach makes attaching return -1, although the class lookup would still find the player
    // class. NoHelperClass attaches normally but finds nothing except the player class, so an
    // activity can be had and a helper cannot.
    enum class Fault { Attach, NoHelperClass };
    explicit FailingBridge(Fault f) : fault_(f) {}
    int attaches = 0;

    int attach_current_thread() override {
        ++attaches;
        return fault_ == Fault::Attach ? -1 : 0;
    }
    bl::JavaClass find_class(std::string_view name) override {
        if (name == bl::android_player_class) return {std::make_shared<const char>('p'), std::string(name)};
        return {};
    }
    bl::JavaObject static_object_field(const bl::JavaClass& cls, std::string_view) override {
        if (!cls) return {};
        return {std::make_shared<const char>('a'), "activity"};
    }
    bl::JavaResult<int> call_static_int(const bl::JavaClass&, std::string_view,
                                        std::span<const bl::JavaArg>) override {
        // ADD_FAILURE marks the test as failed but does not stop it, so an empty result still has
        // to be returned.
        ADD_FAILURE() << "no call may reach a missing helper";
        return {};
    }
    bl::JavaResult<bl::JavaString> call_static_string(const bl::JavaClass&, std::string_view,
                                                      std::span<const bl::JavaArg>) override {
        ADD_FAILURE() << "no call may reach a missing helper";
        return {};
    }
    bl::JavaResult<bl::JavaVoid> call_static_void(const bl::JavaClass&, std::string_view,
                                                  std::span<const bl::JavaArg>) override {
        ADD_FAILURE() << "no call may reach a missing helper";
        return {};
    }

private:
    Fault fault_;
};

/// Records the calls it gets and answers as a helper that returns Java null.
class RecordingBridge final : public bl::JavaBridge {
public:
    // One entry is added to calls and to args for each recorded call, so args[i] holds the
    // arguments of calls[i].
    std::vector<std::string> calls;
    std::vector<std::vector<bl::JavaArg>> args;
    bool helper_present = true;

    int attach_current_thread() override { return 0; }
    bl::JavaClass find_class(std::string_view name) override {
        if (name == bl::android_player_class) return player;
        if (name == "com.omvi.PackageLister.PackageLister" && helper_present) return helper;
        return {};
    }
    bl::JavaObject static_object_field(const bl::JavaClass& cls, std::string_view field) override {
        // Both the class and the field name must match. A test can blank the activity member to
        // play an app whose player class exists but has no current activity.
        return cls == player && field == "currentActivity" ? activity : bl::JavaObject{};
    }
    bl::JavaResult<int> call_static_int(const bl::JavaClass&, std::string_view m,
                                        std::span<const bl::JavaArg> a) override {
        record(m, a);
        // 320 differs from the 160 seen with the app's own bridge, so a test can tell that this
        // answer came from here.
        return {320, {}};
    }
    bl::JavaResult<bl::JavaString> call_static_string(const bl::JavaClass&, std::string_view m,
                                                      std::span<const bl::JavaArg> a) override {
        record(m, a);
        return {std::nullopt, {}};
    }
    bl::JavaResult<bl::JavaVoid> call_static_void(const bl::JavaClass&, std::string_view m,
                                                  std::span<const bl::JavaArg> a) override {
        record(m, a);
        return {};
    }
    bl::JavaClass player{std::make_shared<const char>('p'), "player"};
    bl::JavaClass helper{std::make_shared<const char>('h'), "helper"};
    bl::JavaObject activity{std::make_shared<const char>('a'), "activity"};

private:
    void record(std::string_view m, std::span<const bl::JavaArg> a) {
        calls.emplace_back(m);
        // The span only views the caller's arguments, so they are copied to remain readable after
        // the call has returned.
        args.emplace_back(a.begin(), a.end());
    }
};

// The comparison is evaluated before the +=, so each object of that name adds 1 and any other adds
// 0.
int count_objects(bl::Engine& e, const std::string& name) {
    int n = 0;
    for (auto* o : e.objects()) n += o->name() == name;
    return n;
}

class JarLoaderTest : public ::testing::Test {
protected:
    // Members are built in order of declaration and destroyed in reverse, so the directory exists
    // before the app is given its path and outlives the app.
    TempDir dir;
    PromoApp app{dir.path()};
    void SetUp() override {
        // The builder returns new, empty scene data each time, so any object found later in the
        // scene was put there by the code under test. The lifetime test loads this scene a second
        // time.
        app.engine().register_scene("Empty", [] { return bl::SceneData{"Empty", {}}; });
        app.app().start("Empty");
    }
};

TEST_F(JarLoaderTest, ReturnsTheHelpersListUnchanged) {
    app.installed({"com.quillfen.alpha", "com.crestel.beta", "com.quillfen.gamma"});
    // The helper filters by prefix and puts a comma after each name, the last one included. Two
    // matches therefore give two commas, and no match gives the empty string.
    EXPECT_EQ(JarLoader::GetPackageList("com.quillfen."), "com.quillfen.alpha,com.quillfen.gamma,");
    EXPECT_EQ(JarLoader::GetPackageList("com.crestel."), "com.crestel.beta,");
    EXPECT_EQ(JarLoader::GetPackageList("org."), "");
    EXPECT_EQ(JarLoader::GetDensity(), 160);
    EXPECT_TRUE(JarLoader::ActivityContext);
    EXPECT_EQ(JarLoader::JavaClass.label(), "com.omvi.PackageLister.PackageLister");
}

TEST_F(JarLoaderTest, FirstUseCreatesItsObjectOnceAcrossScenes) {
    // ScriptReady is static, so this also checks that no earlier test in the same process has left
    // it set.
    EXPECT_FALSE(JarLoader::ScriptReady);
    JarLoader::GetPackageList("com.");
    EXPECT_TRUE(JarLoader::ScriptReady);
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 1);
    JarLoader::GetDensity();
    JarLoader::DisplayToastMessage("hi");
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 1);
    app.engine().load_scene("Empty");
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 0) << "it goes with its scene";
    // ScriptReady was set by the first call, and loading a scene does not lead to a second object:
    // this call has to work without one.
    JarLoader::CancelToastMessage();
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 0) << "and is not made again";
}

TEST_F(JarLoaderTest, ASecondComponentDestroysItsObject) {
    JarLoader::GetPackageList("com.");
    app.engine().run_frame(1.0 / 60);
    // A component made during a frame, as a scene or a spawn would.
    auto made = std::make_shared<bool>(false);
    // The hook can run in every frame, so the flag limits it to one component. The flag is held by
    // a shared_ptr because the hook outlives this statement and copies of it must see the same
    // value.
    app.engine().add_hooks({[&, made] {
                                if (*made) return;
                                *made = true;
                                app.engine().create_object("Second").add_component<JarLoader>();
                            },
                            {}});
    app.frames(2);
    EXPECT_EQ(count_objects(app.engine(), "Second"), 0);
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 1);
}

TEST_F(JarLoaderTest, ASecondComponentMadeBetweenFramesDestroysItsObject) {
    JarLoader::GetPackageList("com.");
    app.engine().create_object("Second").add_component<JarLoader>();
    app.frames(1);
    EXPECT_EQ(count_objects(app.engine(), "Second"), 0);
    EXPECT_EQ(count_objects(app.engine(), "JarLoaderObj"), 1);
}

TEST_F(JarLoaderTest, DiagnosticsOnlyWhileLoggingIsEnabled) {
    // Draining removes the lines logged during start-up, which would otherwise make the check for
    // an empty log fail.
    app.engine().log().drain();
    JarLoader::GetPackageList("com.");
    EXPECT_TRUE(app.engine().log().lines().empty());
    JarLoader::LoggingEnabled = true;
    JarLoader::GetPackageList("com.");
    EXPECT_TRUE(app.has_log("Running GetInstance.."));
    EXPECT_TRUE(app.has_log("About to get package list, here we go!"));
    // This test installs no packages, so the list comes back empty and the message for an empty
    // result is logged too.
    EXPECT_TRUE(app.has_log("Output was null or empty!"));
}

TEST_F(JarLoaderTest, ToastPassesFiveAndTheActivity) {
    auto recorder = std::make_shared<RecordingBridge>();
    app.engine().provide<bl::JavaBridge>(recorder);
    JarLoader::DisplayToastMessage("Level saved");
    JarLoader::CancelToastMessage();
    ASSERT_EQ(recorder->calls, (std::vector<std::string>{"DisplayToast", "ForceEndToast"}));
    ASSERT_EQ(recorder->args[0].size(), 3u);
    EXPECT_EQ(std::get<bl::JavaObject>(recorder->args[0][0]), recorder->activity);
    EXPECT_EQ(std::get<std::string>(recorder->args[0][1]), "Level saved");
    EXPECT_EQ(std::get<int>(recorder->args[0][2]), 5);
    // Cancelling passes no arguments, not even the activity.
    EXPECT_TRUE(recorder->args[1].empty());
    // A null answer reads as the empty string.
    EXPECT_EQ(JarLoader::GetPackageList("com."), "");
    EXPECT_EQ(JarLoader::GetDensity(), 320);
}

TEST_F(JarLoaderTest, ToastWithTheHelperButNoActivityPassesNull) {
    auto recorder = std::make_shared<RecordingBridge>();
    // The activity is blanked before the first JarLoader call, so no lookup in this test can find
    // one.
    recorder->activity = {};
    app.engine().provide<bl::JavaBridge>(recorder);
    JarLoader::DisplayToastMessage("x");
    ASSERT_EQ(recorder->calls, std::vector<std::string>{"DisplayToast"});
    EXPECT_FALSE(std::get<bl::JavaObject>(recorder->args[0][0]));
    EXPECT_EQ(JarLoader::GetPackageList("com."), "") << "the package list needs the activity";
    // The count is still 1 because GetPackageList returned before calling the helper, while the
    // toast went ahead with an empty object.
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(JarLoaderTest, UnreachableHelperTakesTheFallbacks) {
    for (auto fault : {FailingBridge::Fault::Attach, FailingBridge::Fault::NoHelperClass}) {
        // Both handles are static and could still hold what an earlier bridge returned. Clearing
        // them makes each fault start with nothing found.
        JarLoader::ActivityContext = {};
        JarLoader::JavaClass = {};
        auto bridge = std::make_shared<FailingBridge>(fault);
        app.engine().provide<bl::JavaBridge>(bridge);
        struct Case {
            float dpi;
            int density;
        };
        for (Case c :
             {Case{420.5f, 420}, Case{421.5f, 422}, Case{419.4f, 419}, Case{0.5f, 0}, Case{1.5f, 2}}) {
            // Without a helper the density comes from the device's dpi, rounded with halves going
            // to the even neighbour: 420.5 gives 420 and 421.5 gives 422, while 419.4 simply
            // rounds to 419.
            app.engine().provide(std::make_shared<bl::DeviceInfo>(bl::DeviceInfo{dir.path(), c.dpi}));
            EXPECT_EQ(JarLoader::GetDensity(), c.density) << c.dpi;
        }
        EXPECT_EQ(JarLoader::GetPackageList("com.quillfen."), "");
        JarLoader::DisplayToastMessage("nobody sees this");
        JarLoader::CancelToastMessage();
        EXPECT_FALSE(JarLoader::JavaClass);
        // Each fault sees eight calls: five for the density, one for the list and two for the
        // toast. The bound of five leaves open whether the other three attach.
        EXPECT_GE(bridge->attaches, 5) << "every call tries again";
    }
}

TEST(JarLoaderRounding, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(JarLoader::round_half_even(420.5f), 420);
    EXPECT_EQ(JarLoader::round_half_even(421.5f), 422);
    EXPECT_EQ(JarLoader::round_half_even(-2.5f), -2);
    // Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need
    // results of their own: 0 for NaN and the largest int for 1e30.
    EXPECT_EQ(JarLoader::round_half_even(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(JarLoader::round_half_even(1e30f), std::numeric_limits<int>::max());
}

TEST(JarLoaderUnbound, WithoutAnEngineEverythingFallsBack) {
    {
        // The inner scope destroys the app before the checks, so the calls below run after an
        // engine has existed and gone, not merely before the first one.
        TempDir dir;
        PromoApp app(dir.path());
    }
    // The app is gone; its engine unbound itself.
    EXPECT_EQ(JarLoader::GetPackageList("com."), "");
    EXPECT_EQ(JarLoader::GetDensity(), 160);
    JarLoader::DisplayToastMessage("x");
    EXPECT_FALSE(JarLoader::ScriptReady);
}

}  // namespace
