#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

/// The driving and menu actions a player can bind keys to.
enum class Action { accelerate, brake, left, right, handbrake, pause, count };
inline constexpr int action_count = static_cast<int>(Action::count);

/// `accelerate`, `brake`, ... as the settings file names them.
const char* action_word(Action a);

/// What a desktop player expects the game to remember between runs. Kept in
/// `desktop-settings.txt` of the data directory, as `name = value` lines.
struct Settings {
    int window_width = 1280;  ///< pixels, the windowed size
    int window_height = 720;  ///< pixels
    bool fullscreen = false;
    float master_volume = 0.8f;  ///< 0..1, over every sound of the game
    /// Key names (as SDL names them: "Up", "W", "Space") bound to each action.
    std::array<std::vector<std::string>, action_count> keys{{
        {"Up", "W"},
        {"Down", "S"},
        {"Left", "A"},
        {"Right", "D"},
        {"Space"},
        {"Escape", "P"},
    }};
    /// The simulated ad network of a window: the share of ad requests that are
    /// filled (0..1) and how long a load takes, in seconds.
    double ad_fill_rate = 0.9;
    double ad_latency = 1.5;

    bool operator==(const Settings&) const = default;
};

inline constexpr const char* settings_file_name = "desktop-settings.txt";

/// The outcome of reading the settings file.
struct LoadedSettings {
    Settings settings;
    /// Empty when the file was fine or absent; else one line saying what was
    /// wrong and what was done about it (the defaults are in `settings`).
    std::string problem;
    /// The file is there but could not be read (its permissions, the disk,
    /// something other than a file): it is left as it is, and the session's
    /// settings must not be written over it.
    bool left_alone = false;
};

/// Reads the file; a missing file gives the defaults. A file that cannot be
/// understood (a line that is no `name = value`, a value out of range, an
/// unknown key name, binary junk, a huge file) is moved aside to FILE.bad
/// (FILE.bad.1, FILE.bad.2, ... when that is taken: none is ever replaced),
/// the defaults are written in its place and `problem` says so. A file that
/// cannot be read is no damaged one: it stays, the defaults are used, and
/// `left_alone` says so. Names it does not know are skipped, so an older
/// game reads a newer file.
LoadedSettings load_settings(const std::filesystem::path& file);

/// Parses the text of a settings file; false with `why` (naming the line) on
/// the first thing that is wrong.
bool parse_settings(const std::string& text, Settings& out, std::string& why);

std::string format_settings(const Settings& s);

/// Writes the file whole (a temporary file renamed over it); false with `why`.
bool save_settings(const std::filesystem::path& file, const Settings& s, std::string& why);

}  // namespace desktop
