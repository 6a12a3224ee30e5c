/*
 * Answers the game's static Java calls without a VM. A caller gets a class from `find_class` and
 * the activity from `static_object_field`, then passes both to one of the `call_static_*`
 * functions. References are compared by handle address, so only those handed out by this same
 * bridge are accepted. Each call checks class and method, then its arguments through `check_args`,
 * and reports a mismatch as exception text in the result. Package searches read the listing file
 * afresh, while the toast calls only change the state behind `toast()`.
 */
#include "platform/android/desktop_java_bridge.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace bl {

namespace {

// A listing larger than this is not a list of package names; it is not read.
constexpr std::uintmax_t kMaxListingBytes = 1u << 20;

// The result is a view into the caller's text and lives no longer than it. Dropping '\r' lets a
// listing with Windows line ends match as well.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A missing or oversized file gives an empty string, so a search then finds no packages instead of
// raising an exception.
std::string read_listing(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxListingBytes) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* kind_name(char k) {
    switch (k) {
        case 'o': return "an activity";
        case 's': return "a string";
        default: return "an int";
    }
}

}  // namespace

// Each handle is an allocation of its own, so its address is its identity; the character in it is
// never read. Copies share the handle and therefore compare equal.
DesktopJavaBridge::DesktopJavaBridge(Options options)
    : options_(std::move(options)),
      helper_(std::make_shared<const char>('h'), std::string(package_lister_class)),
      player_(std::make_shared<const char>('p'), std::string(android_player_class)),
      activity_(std::make_shared<const char>('a'), std::string(android_player_class) + ".currentActivity") {}

JavaClass DesktopJavaBridge::find_class(std::string_view name) {
    if (name == package_lister_class) return helper_;
    if (name == android_player_class) return player_;
    return {};
}

JavaObject DesktopJavaBridge::static_object_field(const JavaClass& cls, std::string_view field) {
    if (cls && cls.handle() == player_.handle() && field == "currentActivity") return activity_;
    return {};
}

// `shape` holds one letter per expected argument. The count is compared first, which keeps
// `args[i]` in range below: shape "osi" with two arguments reports "takes 3 arguments, not 2".
std::string DesktopJavaBridge::check_args(std::string_view method, std::span<const JavaArg> args,
                                          std::string_view shape) const {
    const std::string where = std::string(package_lister_class) + "." + std::string(method);
    if (args.size() != shape.size()) {
        return "java.lang.NoSuchMethodError: " + where + " takes " + std::to_string(shape.size()) +
               " arguments, not " + std::to_string(args.size());
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const JavaArg& a = args[i];
        const bool fits = (shape[i] == 'o' && std::holds_alternative<JavaObject>(a)) ||
                          (shape[i] == 's' && std::holds_alternative<std::string>(a)) ||
                          (shape[i] == 'i' && std::holds_alternative<int>(a));
        if (!fits) {
            return "java.lang.NoSuchMethodError: " + where + ": argument " + std::to_string(i + 1) +
                   " must be " + kind_name(shape[i]);
        }
        // An empty reference has the right variant type, so null is caught here, before the
        // comparison with `activity_` would report it as a wrong class.
        if (shape[i] == 'o') {
            const auto& o = std::get<JavaObject>(a);
            if (!o) return "java.lang.NullPointerException: " + where + ": the activity is null";
            if (!(o == activity_)) return "java.lang.ClassCastException: " + where + ": not an activity";
        }
    }
    return {};
}

JavaResult<int> DesktopJavaBridge::call_static_int(const JavaClass& cls, std::string_view method,
                                                   std::span<const JavaArg> args) {
    // The result type is part of the lookup: "GetPackageList" asked for as an int fails here,
    // before its arguments are looked at.
    if (!is_helper(cls) || method != "GetDensity") {
        return JavaResult<int>::thrown("java.lang.NoSuchMethodError: " + std::string(method) + " (int)");
    }
    if (auto e = check_args(method, args, "o"); !e.empty()) return JavaResult<int>::thrown(e);
    return {options_.density, {}};
}

JavaResult<JavaString> DesktopJavaBridge::call_static_string(const JavaClass& cls, std::string_view method,
                                                             std::span<const JavaArg> args) {
    if (!is_helper(cls) || method != "GetPackageList") {
        return JavaResult<JavaString>::thrown("java.lang.NoSuchMethodError: " + std::string(method) +
                                              " (String)");
    }
    if (auto e = check_args(method, args, "os"); !e.empty()) return JavaResult<JavaString>::thrown(e);
    const std::string listing =
        options_.data_dir.empty() ? std::string() : read_listing(options_.data_dir / installed_packages_file);
    // `std::get` cannot throw here, because shape "os" has already proved that the second argument
    // is a string.
    return {package_list(listing, std::get<std::string>(args[1])), {}};
}

JavaResult<JavaVoid> DesktopJavaBridge::call_static_void(const JavaClass& cls, std::string_view method,
                                                         std::span<const JavaArg> args) {
    if (is_helper(cls) && method == "DisplayToast") {
        if (auto e = check_args(method, args, "osi"); !e.empty()) return JavaResult<JavaVoid>::thrown(e);
        // A new toast replaces the one on show. The counter is raised first, so serials start at
        // 1, and ending a toast does not reset it.
        toast_ = Toast{std::get<std::string>(args[1]), std::get<int>(args[2]), ++toasts_shown_};
        return {};
    }
    if (is_helper(cls) && method == "ForceEndToast") {
        if (auto e = check_args(method, args, ""); !e.empty()) return JavaResult<JavaVoid>::thrown(e);
        toast_.reset();
        return {};
    }
    return JavaResult<JavaVoid>::thrown("java.lang.NoSuchMethodError: " + std::string(method) + " (void)");
}

// The match is a case-sensitive prefix, and an empty `search` takes every usable name. Listing
// "com.a\r\n\norg.b\ncom.c" with search "com." gives "com.a,com.c,".
std::string DesktopJavaBridge::package_list(std::string_view listing, std::string_view search) {
    std::string out;
    while (!listing.empty()) {
        const auto eol = listing.find('\n');
        const std::string_view line = trim(listing.substr(0, eol));
        // The last line may lack a newline. `npos + 1` would wrap to 0 and leave the listing
        // unchanged, looping forever, so that case empties it instead.
        listing = eol == std::string_view::npos ? std::string_view() : listing.substr(eol + 1);
        // A name with a separator in it would split into two names on the other side.
        if (line.empty() || line.find(',') != std::string_view::npos) continue;
        // `substr` stops at the end of the line, so a name shorter than `search` compares unequal.
        if (line.substr(0, search.size()) != search) continue;
        out.append(line);
        out += ',';
    }
    return out;
}

}  // namespace bl
