#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

/// What the command line asks of the desktop front end.
struct Options {
    enum class Mode { play, screenshot, bench, help, version };
    Mode mode = Mode::play;
    /// Empty: the default persistent directory when playing, a fresh temporary
    /// one for the screenshot and the benchmark.
    std::filesystem::path data_dir;
    /// A window of this size in pixels instead of the saved size or full screen.
    std::optional<int> width, height;
    std::filesystem::path screenshot;  ///< PNG to write
    std::filesystem::path script;      ///< scenario run before the screenshot or the measured frames
    long bench_frames = 0;             ///< frames measured by the benchmark
    /// The benchmark times only a window that is cleared and shown, the
    /// driver's own cost, against which the game's is read.
    bool bare = false;
    /// The picture quality to draw (and, for the benchmark, the only one to
    /// time); unset: the stored choice, or both for the benchmark.
    enum class Quality { unset, low, high };
    Quality quality = Quality::unset;
    std::filesystem::path course;  ///< a course file to play at once instead of the menu
    std::filesystem::path replay;  ///< a replay to watch instead of playing
};

/// The options, or the one line that says what is wrong with the arguments.
struct ParsedOptions {
    Options options;
    std::string error;
};
ParsedOptions parse_options(const std::vector<std::string>& args);

void print_usage(std::ostream& out);

}  // namespace desktop
