#include "app/core/app.h"

#include <cstdlib>
#include <system_error>

#include "app/core/data_folder.h"
#include "game/registry.h"
#include "scenes/level_courses.h"
#include "scenes/scenes.h"

namespace app {

std::filesystem::path default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "brisklane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "brisklane";
    return std::filesystem::current_path() / "brisklane-data";
}

namespace {
std::filesystem::path make_temp_dir() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "brisklane-XXXXXX").string();
    if (char* made = ::mkdtemp(templ.data())) return made;
    return base / "brisklane-fallback";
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
        data_dir_ = make_temp_dir();
        temporary_ = true;
    } else {
        data_dir_ = options_.data_dir;
    }
    std::error_code ec;
    std::filesystem::create_directories(data_dir_, ec);
    if (ec) notes_.push_back("cannot create the data directory " + data_dir_.string() + ": " + ec.message());
    prefs_ = bl::PrefStore::open(data_dir_, &notes_);
    engine_ = std::make_unique<bl::Engine>(game::game_registry(), *prefs_, options_.seed);
    for (auto& n : notes_) engine_->log().write(n);
    engine_->provide(courses_);
    scenes::register_game_scenes(*engine_, *courses_);
    engine_->on_scene_switch([this](const std::string& scene) {
        if (courses_->scene_switched(scene)) engine_->forget_scene_data(scenes::kLevelScene);
    });
    install_net_services(*this);
    install_promo_services(*this);
    install_ads_services(*this);
    install_physics_services(*this);
}

App::~App() {
    shutdown();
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

void App::start(std::string_view scene) {
    started_ = true;
    engine_->load_scene(scene);
}

void App::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    prefs_->flush();
}

}  // namespace app
