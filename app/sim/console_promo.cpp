/*
 * Writes a list of package names to a file in the app's data folder, and reads back the toast held
 * by the desktop Java bridge. The list is rebuilt and the file replaced on each call, so names
 * from an earlier call do not linger.
 */
#include <fstream>
#include <ostream>

#include "app/sim/console.h"
#include "platform/android/desktop_java_bridge.h"
#include "platform/engine/engine.h"

namespace sim {

namespace {

// The result is a view into the caller's text, so it must not outlive it. Line breaks are not
// trimmed, which leaves them for the check in `installed` to refuse.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

void add_promo_commands(Console& c) {
    // installed PKG,PKG,… | installed none: what the device's helper reports as installed.
    c.add_command(
        "installed",
        [](Console& con, const Console::Args& a) {
            if (a.empty()) Console::fail("installed needs PKG,PKG,... or none");
            std::string joined;
            // Joined with commas so that spaces between arguments also separate names: `a, b`
            // arrives as "a," and "b", becomes "a,,b", and the empty middle name is skipped below.
            for (const auto& t : a) joined += (joined.empty() ? "" : ",") + t.text;
            std::string listing;
            // Only a single unquoted none empties the list; quoted, or beside other names, it is
            // listed as a package name.
            if (!(a.size() == 1 && !a[0].quoted && a[0].text == "none")) {
                std::string_view rest = joined;
                while (true) {
                    const auto comma = rest.find(',');
                    const std::string_view name = trim(rest.substr(0, comma));
                    if (!name.empty()) {
                        // The file holds one name per line, so a break inside a name would turn it
                        // into two.
                        for (char ch : name)
                            if (ch == '\n' || ch == '\r')
                                Console::fail("a package name cannot hold a line break");
                        listing.append(name);
                        listing += '\n';
                    }
                    if (comma == std::string_view::npos) break;
                    rest.remove_prefix(comma + 1);
                }
            }
            const auto file = con.app().data_dir() / bl::installed_packages_file;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << listing;
            // Closing flushes the buffer, so a write that fails only then still shows in the
            // stream's state, as does a failed open.
            out.close();
            if (!out) Console::fail("cannot write " + file.string());
        },
        true);
    // toast: the toast the helper shows, as "TEXT", or none.
    c.add_query("toast", [](Console& con, const Console::Args& a) -> std::string {
        if (!a.empty()) Console::fail("toast takes no arguments");
        // The cast gives null both when no bridge is registered and when it is of another class.
        auto* desktop = dynamic_cast<bl::DesktopJavaBridge*>(con.engine().service<bl::JavaBridge>());
        if (!desktop || !desktop->toast()) return "none";
        return quote(desktop->toast()->message);
    });
}

}  // namespace sim
