// Runs arbitrary bytes as a whole scenario through the real console, headless:
// the game's components, scenes and platform layer, on a fresh temporary data
// directory. Whatever the script, the console answers with a status of 0, 1
// or 2, each error on one printable line, and the run ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/sim/console.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Long scripts only repeat what short ones reach.
    if (size > 4096) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    int status = 0;
    {
        sim::Console console(app::AppOptions{}, out, err);
        // A second of game time, at most, per input: a day of frames is allowed, but not here.
        console.limit_frames(600);
        status = console.run(in);
    }
    check(status == 0 || status == 1 || status == 2);
    const std::string errors = err.str();
    for (char c : errors) check(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
    if (status == 2) check(!errors.empty());
    return 0;
}
