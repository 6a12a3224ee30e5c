#include <iostream>
#include <string>
#include <vector>

#include "app/sim/console.h"

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/desktop.h"
#endif

namespace {

void usage(std::ostream& out) {
    out << "usage: brisklane [--data-dir DIR] [--windowed WxH]   play in a window\n"
           "       brisklane sim [--data-dir DIR] [--seed N] [FILE]   run a scenario headless\n"
           "       brisklane --help | --version\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "sim") {
        return sim::sim_main(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    }
    for (auto& a : args) {
        if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        }
        if (a == "--version") {
            std::cout << "brisklane " << BRISKLANE_VERSION << "\n";
            return 0;
        }
    }
#ifdef BRISKLANE_HAS_DESKTOP
    return desktop::desktop_main(args);
#else
    std::cerr << "brisklane: this build has no desktop front end; run a scenario with 'brisklane sim'\n";
    return 1;
#endif
}
