/*
 * Calls static methods of a Java helper class through the engine's JavaBridge service, with a
 * fallback or a log line where a call cannot be made. The public calls into Java start with
 * GetInstance, which sets up the scene object and caches the activity and the class in static
 * fields. It reports failure by leaving those fields empty, so its callers test them afterwards.
 * An engine must be bound beforehand, otherwise bridge() is null and the fallbacks apply. A Java
 * exception arrives as a result whose ok() is false and goes no further than the log.
 */
#include "game/promo/jar_loader.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/android/device_info.h"
#include "platform/android/java_bridge.h"
#include "platform/engine/assert.h"
#include "platform/engine/engine.h"

bool JarLoader::LoggingEnabled = false;
bool JarLoader::ScriptReady = false;
bl::JavaObject JarLoader::ActivityContext;
bl::JavaClass JarLoader::JavaClass;
bl::Engine* JarLoader::engine_ = nullptr;

// Binding the same engine again or passing null is accepted; a second engine trips the assertion
// until the first is unbound.
void JarLoader::bind_engine(bl::Engine* engine) {
    BL_ASSERT((!engine || !engine_ || engine_ == engine) &&
              "JarLoader bound to a second engine while the first is bound (unbind it first)");
    engine_ = engine;
}

void JarLoader::unbind_engine(const bl::Engine* engine) {
    if (engine_ == engine) engine_ = nullptr;
}

// Null when no engine is bound and also when the bound one offers no such service, so callers test
// it before use.
bl::JavaBridge* JarLoader::bridge() { return engine_ ? engine_->service<bl::JavaBridge>() : nullptr; }

void JarLoader::DebugLog(const std::string& Message) {
    if (LoggingEnabled && engine_) engine_->log().write(Message);
}

// The first component to wake claims ScriptReady; one that finds it set destroys its own scene
// object.
void JarLoader::Awake() {
    if (ScriptReady) {
        engine().destroy(gameObject());
        DebugLog("Destroyed duplicate JarLoader!");
        return;
    }
    ScriptReady = true;
}

void JarLoader::GetInstance() {
    DebugLog("Running GetInstance..");
    // Without an engine there is no scene to put the object in; a later call
    // with one creates it.
    if (!ScriptReady && engine_) {
        engine_->create_object("JarLoaderObj").add_component<JarLoader>();
        ScriptReady = true;
        DebugLog("JarLoader was created");
    }
    // Both references are kept once fetched; while either is empty, each call tries again.
    if (ActivityContext && JavaClass) return;
    bl::JavaBridge* java = bridge();
    // A thread has to be attached to the Java VM before it may look up classes or fields; a
    // negative answer means it is not.
    if (!java || java->attach_current_thread() < 0) {
        DebugLog("Failed to attach current thread to Java (Dalvik) VM");
        return;
    }
    ActivityContext =
        java->static_object_field(java->find_class(bl::android_player_class), "currentActivity");
    JavaClass = java->find_class(bl::package_lister_class);
}

// 160.5 gives 160 and 161.5 gives 162; infinity and NaN give 0.
int JarLoader::round_half_even(float dpi) {
    if (!std::isfinite(dpi)) return 0;
    // nearbyint rounds in the default mode, to nearest with halves to even.
    const double r = std::nearbyint(static_cast<double>(dpi));
    // Held to the int limits before the cast, since converting a double outside the int range is
    // undefined in C++: 3e9 gives 2147483647.
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Tries the helper first, then the DeviceInfo service, then the dpi a default DeviceInfo carries.
// The helper's number is returned as it comes; just the dpi is rounded.
int JarLoader::GetDensity() {
    GetInstance();
    DebugLog("Getting display density..");
    bl::JavaBridge* java = bridge();
    if (JavaClass && ActivityContext && java) {
        const std::vector<bl::JavaArg> args{ActivityContext};
        auto density = java->call_static_int(JavaClass, "GetDensity", args);
        if (density.ok()) return density.value;
        DebugLog("GetDensity raised " + density.exception);
    }
    DebugLog("Failed to get display density!");
    const auto* device = engine_ ? engine_->service<bl::DeviceInfo>() : nullptr;
    return round_half_even(device ? device->screen_dpi : bl::DeviceInfo{}.screen_dpi);
}

std::string JarLoader::GetPackageList(std::string searchString) {
    GetInstance();
    DebugLog("Getting package list..");
    // The answer may be null as well as empty; value_or at the end turns null into "", so the
    // caller cannot tell the two apart.
    bl::JavaString result = std::string();
    bl::JavaBridge* java = bridge();
    if (JavaClass && ActivityContext && java) {
        DebugLog("About to get package list, here we go!");
        const std::vector<bl::JavaArg> args{ActivityContext, std::move(searchString)};
        auto answer = java->call_static_string(JavaClass, "GetPackageList", args);
        if (answer.ok()) {
            result = std::move(answer.value);
        } else {
            // A Java exception reads as no answer: no game counts as installed.
            DebugLog("GetPackageList raised " + answer.exception);
        }
    } else {
        DebugLog("The Java class or ActivityContext wasn't ready when getting package list!");
    }
    DebugLog("Getting package list..");
    if (!result || result->empty()) DebugLog("Output was null or empty!");
    else DebugLog("Output: " + *result);
    return result.value_or(std::string());
}

void JarLoader::DisplayToastMessage(std::string inString) {
    GetInstance();
    bl::JavaBridge* java = bridge();
    if (!JavaClass || !java) {
        DebugLog("The Java class wasn't ready when displaying a toast!");
        return;
    }
    const std::vector<bl::JavaArg> args{ActivityContext, std::move(inString), 5};
    auto done = java->call_static_void(JavaClass, "DisplayToast", args);
    if (!done.ok()) {
        DebugLog("DisplayToast raised " + done.exception);
        return;
    }
    DebugLog("Toast has been popped!");
}

void JarLoader::CancelToastMessage() {
    GetInstance();
    bl::JavaBridge* java = bridge();
    if (!JavaClass || !java) {
        DebugLog("The Java class wasn't ready when cancelling a toast!");
        return;
    }
    auto done = java->call_static_void(JavaClass, "ForceEndToast", {});
    if (!done.ok()) {
        DebugLog("ForceEndToast raised " + done.exception);
        return;
    }
    DebugLog("Toast has been cancelled!");
}

void JarLoader::describe(bl::ClassBuilder<JarLoader>& c) {
    c.class_field("LoggingEnabled", &JarLoader::LoggingEnabled)
        .class_field("ScriptReady", &JarLoader::ScriptReady)
        .class_field("ActivityContext", &JarLoader::ActivityContext)
        .class_field("JavaClass", &JarLoader::JavaClass)
        .class_op("GetDensity", &JarLoader::GetDensity)
        .class_op("GetPackageList", &JarLoader::GetPackageList)
        .class_op("DisplayToastMessage", &JarLoader::DisplayToastMessage)
        .class_op("CancelToastMessage", &JarLoader::CancelToastMessage)
        .class_state(&JarLoader::engine_)
        .on_reset([] {
            // Puts the statics back to their starting values. The engine binding goes too, so
            // bind_engine must run again before the Java side can be reached.
            LoggingEnabled = false;
            ScriptReady = false;
            ActivityContext = {};
            JavaClass = {};
            engine_ = nullptr;
        });
}
