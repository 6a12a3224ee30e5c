#pragma once

#include <string>
#include <vector>

namespace desktop {

/// The windowed game: `brisklane [--data-dir DIR] [--windowed WxH]`, and the
/// checks `--screenshot FILE --script SCENARIO` and `--bench-frames N`.
/// `args` are the command-line words after the program name; returns the exit
/// status (0 fine, 1 no display or a failure at run time, 2 a bad argument).
int desktop_main(const std::vector<std::string>& args);

}  // namespace desktop
