/*
 * Builds one run of the game and takes it apart again. The constructor resolves the shipped
 * courses, then the data directory, then the preference store, then the engine that works on that
 * store, and last the services that hook into the engine. A replay reaches the level scene by
 * three ways: its level, car and controls go into the preferences, a course from a file goes to
 * the shared course object, and the replay desk is told what to drive. shutdown() flushes the
 * store, and the destructor calls it before releasing anything.
 */
#include "app/core/app.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/core/data_folder.h"
#include "game/level/replay_desk.h"
#include "game/registry.h"
#include "game/state/pref_keys.h"
#include "platform/io/temp_dir.h"
#include "scenes/level_courses.h"
#include "scenes/scenes.h"

namespace app {

// A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
// HOME; with neither, the directory lies under the current one.
std::filesystem::path default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "brisklane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "brisklane";
    return std::filesystem::current_path() / "brisklane-data";
}

namespace {
std::filesystem::path make_temp_dir() {
    std::filesystem::path made = bl::make_temp_dir("brisklane");
    if (!made.empty()) return made;
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path("/tmp") : base) / "brisklane-fallback";
}
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
    // First what the game ships: without it there is nothing to run, and
    // nothing is made that would need cleaning up.
    std::shared_ptr<const scenes::ShippedCourses> shipped = options_.courses;
    if (!shipped) {
        std::string error;
        shipped = load_shipped_courses(error);
        if (!shipped) throw StartError(error);
    }
    courses_ = std::make_shared<scenes::LevelCourses>(std::move(shipped));
    if (options_.data_dir.empty()) {
        // Only a directory made here is marked temporary. The destructor deletes the whole tree of
        // a marked one, so a directory the caller named must never get the mark.
        data_dir_ = make_temp_dir();
        temporary_ = true;
    } else {
        data_dir_ = options_.data_dir;
    }
    // A failure here is noted, not thrown: the run goes on, and the note waits in notes_ until the
    // engine has a log.
    std::error_code ec;
    std::filesystem::create_directories(data_dir_, ec);
    if (ec) notes_.push_back("cannot create the data directory " + data_dir_.string() + ": " + ec.message());
    prefs_ = bl::PrefStore::open(data_dir_, &notes_);
    prefs_->set_frame_durability(options_.frames_durable);
    engine_ = std::make_unique<bl::Engine>(game::game_registry(), *prefs_, options_.seed);
    for (auto& n : notes_) engine_->log().write(n);
    engine_->provide(courses_);
    scenes::register_game_scenes(*engine_, *courses_);
    // The callback captures this, which holds because App cannot be copied or moved and its
    // destructor destroys the engine.
    engine_->on_scene_switch([this](const std::string& scene) {
        if (courses_->scene_switched(scene)) engine_->forget_scene_data(scenes::kLevelScene);
    });
    install_net_services(*this);
    install_promo_services(*this);
    install_ads_services(*this);
    install_physics_services(*this);
    install_replay_services(*this);
}

App::~App() {
    shutdown();
    // Both are reset by hand, the engine before the store it refers to. Left to member destruction
    // they would outlive the body, and so still exist while remove_all() deletes the directory
    // under them.
    engine_.reset();
    prefs_.reset();
    if (temporary_) {
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
    }
}

void App::play_course(scenes::CourseData course) {
    courses_->play(std::move(course));
    engine_->forget_scene_data(scenes::kLevelScene);
}

// Dereferenced without a check: this relies on install_replay_services() having run in the
// constructor.
game::ReplayDesk& App::replays() { return *engine_->service<game::ReplayDesk>(); }

namespace {
void choose_replay_level(bl::PrefStore& prefs, const game::Replay& r) {
    namespace keys = game::keys;
    // Exactly one of the two mode keys ends up as 1. A File course counts as GT here, because
    // everything but MR does, and the stored level keys keep their values for it.
    const bool gt = r.course.kind != game::ReplayCourse::Kind::MR;
    prefs.set_int(keys::GTMODE, gt ? 1 : 0);
    prefs.set_int(keys::MRMODE, gt ? 0 : 1);
    if (r.course.kind != game::ReplayCourse::Kind::File)
        prefs.set_int(gt ? keys::CurrentGTLevel : keys::CurrentMRLevel, r.course.level);
    prefs.set_int(keys::CarID, r.car);
    prefs.set_int(keys::Controls, r.controls);
}
}  // namespace

void App::choose_replay(const game::Replay& replay, const scenes::CourseData* course) {
    // The replay's own settings go in first, so that the mode of a given course, written below,
    // wins over the GT default for files.
    choose_replay_level(*prefs_, replay);
    if (course) {
        // A course from a file plays in the mode it was written for.
        const bool gt = course->mode == scenes::CourseMode::GT;
        prefs_->set_int(game::keys::GTMODE, gt ? 1 : 0);
        prefs_->set_int(game::keys::MRMODE, gt ? 0 : 1);
        play_course(*course);
    }
}

void App::watch_replay(const game::Replay& replay, const scenes::CourseData* course) {
    choose_replay(replay, course);
    courses_->set_watching(true);
    // Needed although play_course() does the same: choose_replay() gets there only with a course,
    // and then before the watching flag is set.
    engine_->forget_scene_data(scenes::kLevelScene);
    replays().drive_from(replay, true);
    replays().keep_nothing = true;
}

void App::drive_replay(const game::Replay& replay, const scenes::CourseData* course) {
    choose_replay(replay, course);
    replays().drive_from(replay, false);
}

void App::start(std::string_view scene) {
    started_ = true;
    // Headless runs must not race the disk: the best runs are read first.
    if (!options_.interactive)
        if (bl::FileShelf* shelf = replays().shelf()) shelf->wait_ready();
    engine_->load_scene(scene);
}

void App::shutdown() {
    // An explicit call is followed by another from the destructor; the flag makes the second one
    // do nothing.
    if (shut_down_) return;
    shut_down_ = true;
    prefs_->flush();
    // Asked after the flush, so it names what the flush could not write.
    if (const std::string lost = prefs_->unsaved(); !lost.empty()) {
        const std::string line = "prefs: not saved at exit: " + lost + " (" + prefs_->problem() + ")";
        engine_->log().write(line);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace app
