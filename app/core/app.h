#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace game {
class ReplayDesk;
struct Replay;
}  // namespace game
namespace scenes {
class ShippedCourses;
class LevelCourses;
struct CourseData;
}  // namespace scenes

namespace app {

/// The app cannot run: what the game ships is missing or damaged. The
/// message names the file.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AppOptions {
    /// The persistent data directory; empty: a fresh temporary one, removed at exit.
    std::filesystem::path data_dir;
    std::uint32_t seed = 1;
    /// Whether the front end shows a window (the simulated ad network then
    /// takes its fill rate and latency from settings instead of the console).
    bool interactive = false;
    /// The shipped courses, read already; null: read from the data folder
    /// (a missing or refused one throws StartError).
    std::shared_ptr<const scenes::ShippedCourses> courses;
    /// Whether the end of a frame waits until the frame before is on disk, so
    /// that durability holds in frames and not only in wall-clock time (the
    /// console, whose frames take no time). A window's frames take long enough.
    bool frames_durable = true;
};

/// The default persistent data directory: $XDG_DATA_HOME/brisklane, else
/// ~/.local/share/brisklane.
std::filesystem::path default_data_dir();

/// One run of the game: the preference store, the engine with every scene,
/// and the platform services, put together for a front end (the console or
/// the desktop window).
class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bl::Engine& engine() { return *engine_; }
    bl::PrefStore& prefs() { return *prefs_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    const AppOptions& options() const { return options_; }
    /// Notes from opening the data directory and the store (moved-aside files).
    const std::vector<std::string>& notes() const { return notes_; }
    /// The courses the level scene lays out (also the engine's service).
    scenes::LevelCourses& courses() { return *courses_; }
    /// The next load of the level scene plays `course` (read from a file) in
    /// place of the level the keys choose; it pays no coins and unlocks nothing.
    void play_course(scenes::CourseData course);
    /// What the level runs do with replays (also the engine's service).
    game::ReplayDesk& replays();
    /// The level scene shows `replay` being watched, with nothing of the
    /// player's touched: this app's store takes the replay's level, car and
    /// controls, runs pay and keep nothing, and retrying watches it again.
    /// The replay must fit the courses (see replay_fits).
    void watch_replay(const game::Replay& replay, const scenes::CourseData* course);
    /// The next level run drives from `replay`: the store takes its level,
    /// car and controls, as the menu would set them; `course` is the course
    /// from a file that a replay of one was driven on.
    void drive_replay(const game::Replay& replay, const scenes::CourseData* course);

    /// Starts the app with `scene` as its first scene.
    void start(std::string_view scene);
    bool started() const { return started_; }
    /// Ends the run as quitting does: the store is flushed, and what could not
    /// be saved is said on standard error and in the log.
    void shutdown();

private:
    void choose_replay(const game::Replay& replay, const scenes::CourseData* course);

    AppOptions options_;
    std::filesystem::path data_dir_;
    bool temporary_ = false;
    std::vector<std::string> notes_;
    std::unique_ptr<bl::PrefStore> prefs_;
    std::shared_ptr<scenes::LevelCourses> courses_;
    std::unique_ptr<bl::Engine> engine_;
    bool started_ = false;
    bool shut_down_ = false;
};

// Each platform subsystem installs its services into a new app.
void install_net_services(App& app);
void install_ads_services(App& app);
void install_promo_services(App& app);
void install_physics_services(App& app);
void install_replay_services(App& app);

}  // namespace app
