#pragma once

#include <string>

#include "platform/android/java_ref.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {
class Engine;
class JavaBridge;
}  // namespace bl

/// The bridge to the Android helper class "com.omvi.PackageLister.PackageLister":
/// installed packages by name prefix, the display density, toasts. Its state
/// is class-wide and lasts for the run of the app; the component itself only
/// exists so that the bridge has a scene object ("JarLoaderObj") of its own.
///
/// The class-wide operations need an engine (to create that object, to reach
/// the Java bridge service and the log). The promo service installer binds the
/// app's engine for as long as that engine lives; unbound, every operation
/// takes its fallback.
class JarLoader final : public bl::Component {
public:
    static bool LoggingEnabled;
    static bool ScriptReady;
    static bl::JavaObject ActivityContext;
    static bl::JavaClass JavaClass;

    void Awake() override;

    /// The display density; without the helper, the screen's dots per inch rounded half to even.
    static int GetDensity();
    /// The helper's package list for `searchString`, unchanged; "" when the helper cannot be reached.
    static std::string GetPackageList(std::string searchString);
    static void DisplayToastMessage(std::string inString);
    static void CancelToastMessage();

    static void bind_engine(bl::Engine* engine);
    /// Unbinds `engine` if it is the one bound.
    static void unbind_engine(const bl::Engine* engine);

    /// `dpi` rounded to the nearest integer, halves to the even neighbour.
    static int round_half_even(float dpi);

    static void describe(bl::ClassBuilder<JarLoader>& c);

private:
    static void GetInstance();
    static void DebugLog(const std::string& Message);
    static bl::JavaBridge* bridge();

    static bl::Engine* engine_;
};
