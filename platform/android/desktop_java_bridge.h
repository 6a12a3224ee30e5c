#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/android/java_bridge.h"

namespace bl {

/// The name of the file, in the persistent data directory, that lists the
/// packages the desktop stand-in reports as installed: one name a line.
inline constexpr std::string_view installed_packages_file = "installed-packages.txt";

/// The desktop's stand-in for a Java VM: it knows the engine's player class
/// (static field "currentActivity") and the helper class
/// "com.omvi.PackageLister.PackageLister" with the helper's call contract:
///
/// - "GetPackageList"(activity, search) → the names listed in
///   `installed-packages.txt` of the data directory that start with `search`,
///   joined with "," and ended by one more ","; "" when none match.
/// - "GetDensity"(activity) → `Options::density`.
/// - "DisplayToast"(activity, message, length) → records the toast for the
///   front end to draw; "ForceEndToast"() ends it. Nothing is logged.
///
/// Calls that do not fit the contract (unknown class or method, wrong
/// arguments, a null activity) raise a Java-style exception, as the device would.
class DesktopJavaBridge final : public JavaBridge {
public:
    struct Options {
        /// Where `installed-packages.txt` is read from, at every search.
        std::filesystem::path data_dir;
        /// What "GetDensity" reports (Android's density dots per inch; 160 is "mdpi").
        int density = 160;
    };
    /// A toast on show.
    struct Toast {
        std::string message;
        /// The length code the caller passed (the game passes 5).
        int length = 0;
        /// Goes up with every toast shown, so a front end can tell a new toast
        /// with the same text from the old one.
        std::uint64_t serial = 0;
    };

    explicit DesktopJavaBridge(Options options);

    int attach_current_thread() override { return 0; }
    JavaClass find_class(std::string_view name) override;
    JavaObject static_object_field(const JavaClass& cls, std::string_view field) override;
    JavaResult<int> call_static_int(const JavaClass& cls, std::string_view method,
                                    std::span<const JavaArg> args) override;
    JavaResult<JavaString> call_static_string(const JavaClass& cls, std::string_view method,
                                              std::span<const JavaArg> args) override;
    JavaResult<JavaVoid> call_static_void(const JavaClass& cls, std::string_view method,
                                          std::span<const JavaArg> args) override;

    /// The toast on show, if any.
    const std::optional<Toast>& toast() const { return toast_; }

    /// The helper's answer to a package search over `listing` (the text of
    /// `installed-packages.txt`): matching names, each followed by ",".
    static std::string package_list(std::string_view listing, std::string_view search);

private:
    bool is_helper(const JavaClass& cls) const { return cls && cls.handle() == helper_.handle(); }
    /// Null when `args` fit `shape` ('o' an activity, 's' a string, 'i' an int); else the exception.
    std::string check_args(std::string_view method, std::span<const JavaArg> args,
                           std::string_view shape) const;

    Options options_;
    JavaClass helper_;
    JavaClass player_;
    JavaObject activity_;
    std::optional<Toast> toast_;
    std::uint64_t toasts_shown_ = 0;
};

}  // namespace bl
