#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/android/java_ref.h"

namespace bl {

/// One argument of a static Java call: an object reference (empty passes
/// null), a Java string or a Java int.
using JavaArg = std::variant<JavaObject, std::string, int>;

/// What a Java call gave back: its value, or the Java exception it raised.
template <class T> struct JavaResult {
    T value{};
    /// The exception's class and message ("java.lang.NullPointerException: ...");
    /// empty when the call returned normally.
    std::string exception;

    bool ok() const { return exception.empty(); }
    static JavaResult thrown(std::string what) {
        JavaResult r;
        r.exception = std::move(what);
        return r;
    }
};

/// A Java string result: nullopt stands for Java's null.
using JavaString = std::optional<std::string>;
/// The value of a call that returns nothing.
using JavaVoid = std::monostate;

/// The class whose static field "currentActivity" holds the current Android
/// activity: the engine's own player activity.
inline constexpr std::string_view android_player_class = "com.brisklane.engine.BrisklanePlayer";

/// The Android helper class outside the game that lists installed packages,
/// tells the screen density and shows toasts.
inline constexpr std::string_view package_lister_class = "com.omvi.PackageLister.PackageLister";

/// The game's way into Java on an Android device: thread attach, class
/// lookup, static fields and static calls. Everything is called on the main
/// thread. On the desktop there is no Java VM; `DesktopJavaBridge` stands in.
class JavaBridge {
public:
    virtual ~JavaBridge() = default;

    /// Makes the calling thread able to call into Java. Zero or more on
    /// success, negative on failure (the VM's own convention).
    virtual int attach_current_thread() = 0;
    /// The class of that fully qualified name ("com.example.Name"); empty when
    /// there is no such class.
    virtual JavaClass find_class(std::string_view name) = 0;
    /// The static object field `field` of `cls`; empty when the field is null,
    /// missing, or `cls` is empty.
    virtual JavaObject static_object_field(const JavaClass& cls, std::string_view field) = 0;

    /// Calls the static method `method` of `cls` with `args`, for an int.
    virtual JavaResult<int> call_static_int(const JavaClass& cls, std::string_view method,
                                            std::span<const JavaArg> args) = 0;
    /// The same, for a string (which may be null).
    virtual JavaResult<JavaString> call_static_string(const JavaClass& cls, std::string_view method,
                                                      std::span<const JavaArg> args) = 0;
    /// The same, for a method without a result.
    virtual JavaResult<JavaVoid> call_static_void(const JavaClass& cls, std::string_view method,
                                                  std::span<const JavaArg> args) = 0;
};

}  // namespace bl
