#include <iostream>
#include <string>
#include <vector>

#include "app/sim/console.h"
#include "app/sim/replay_check.h"
#include "platform/io/stop_signals.h"

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/desktop.h"
#endif

int main(int argc, char** argv) {
    // First of all: a hang-up in the first moments ends the window as a quit
    // does, never by the default action. The headless commands keep that.
    bl::catch_stop_signals();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "sim" || args[0] == "course" || args[0] == "replay"))
        bl::release_stop_signals();
    if (!args.empty() && args[0] == "sim") {
        return sim::sim_main(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    }
    if (!args.empty() && args[0] == "course") {
        return sim::course_main(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    }
    if (!args.empty() && args[0] == "replay") {
        return sim::replay_main(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    }
#ifdef BRISKLANE_HAS_DESKTOP
    // The desktop front end reads its own arguments (--help and --version too).
    return desktop::desktop_main(args);
#else
    // Help and the version stand alone, as in the desktop build.
    for (auto& a : args) {
        if (args.size() != 1) break;
        if (a == "--help" || a == "-h") {
            std::cout
                << "usage: brisklane sim [--data-dir DIR] [--seed N] [FILE]   run a scenario headless\n"
                   "       brisklane course check FILE...   drive each course file with the autopilot\n"
                   "       brisklane replay check FILE...   play each replay back and compare its outcome\n"
                   "       brisklane --help | --version\n"
                   "(this build has no desktop front end)\n";
            return 0;
        }
        if (a == "--version") {
            std::cout << "brisklane " << BRISKLANE_VERSION << "\n";
            return 0;
        }
    }
    std::cerr << "brisklane: this build has no desktop front end; run a scenario with 'brisklane sim'\n";
    return 1;
#endif
}
