#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "app/desktop/options.h"

namespace desktop {

/// Whether there is a display to open a window on; else `why` says what is missing.
bool display_available(std::string& why);

int run_play(const Options& o);
int run_screenshot(const Options& o);
/// `entered`: when desktop_main began, for the time to a ready menu.
int run_bench(const Options& o, std::chrono::steady_clock::time_point entered);

/// The scenario of the benchmark when none is given: the first GT level with
/// the first car, up to the end of the countdown.
extern const char* const kBenchScript;

}  // namespace desktop
