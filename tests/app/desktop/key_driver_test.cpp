// The first level of each mode as a beginner plays it, through the window's
// own keys and nothing else: Up held from the start, Left and Right tapped to
// stay on the line, never the brake. Both must fall at the first try.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/courses.h"
#include "tests/app/desktop/run_process.h"
#include "tests/support/shipped_courses.h"

namespace desktop_test {
namespace {

/// The game in the window, its scenario fed line by line through a pipe and
/// its answers read back as they come: a player at the keys who looks at
/// the screen between presses.
class Player {
public:
    explicit Player(const std::vector<std::string>& argv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, (dir_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<std::string> env_text = window_env();
        std::vector<char*> args, env;
        std::vector<std::string> argv_copy = argv;
        for (auto& a : argv_copy) args.push_back(a.data());
        args.push_back(nullptr);
        for (char** e = environ; *e; ++e) env.push_back(*e);
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), env.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Player() {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool running() const { return pid_ > 0; }
    void say(const std::string& line) {
        const std::string l = line + "\n";
        if (write(to_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) broken_ = true;
    }
    /// The next line the game prints; none once it has gone quiet for a minute or closed its output.
    std::optional<std::string> line() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            if (broken_ || std::chrono::steady_clock::now() > give_up) {
                broken_ = true;
                return std::nullopt;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0) broken_ = true;
            else buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    /// Asks a query and gives its VALUE (what follows " = "); "" once the game is gone.
    std::string ask(const std::string& query) {
        say(query);
        while (std::optional<std::string> l = line()) {
            if (l->rfind(query + " = ", 0) == 0) return l->substr(query.size() + 3);
            if (l->rfind("FAIL", 0) == 0) ADD_FAILURE() << *l;
        }
        return {};
    }
    bool gone() const { return broken_; }
    std::string errors() const { return slurp(dir_.path() / "err"); }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool broken_ = false;
    std::string buffer_;
};

bl::Vec3 vec(const std::string& text) {
    bl::Vec3 v;
    char c = 0;
    std::istringstream in(text);
    in >> c >> v.x >> c >> v.y >> c >> v.z;
    return v;
}

/// Metres along the path of the point of it nearest to `p`, seen from above,
/// searched from `from` on (the driver looks ahead, never back).
float along(const std::vector<bl::Vec3>& path, bl::Vec3 p, float from) {
    float best = 1e30f, at = from, s = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const bl::Vec3 a = path[i], d = path[i + 1] - path[i];
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len > 0 && s + len >= from - 20) {
            const float t = std::clamp(((p.x - a.x) * d.x + (p.z - a.z) * d.z) / (len * len), 0.0f, 1.0f);
            const float ex = a.x + d.x * t - p.x, ez = a.z + d.z * t - p.z;
            if (ex * ex + ez * ez < best) best = ex * ex + ez * ez, at = s + t * len;
        }
        s += len;
    }
    return at;
}

bl::Vec3 point_at(const std::vector<bl::Vec3>& path, float at) {
    float s = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const bl::Vec3 d = path[i + 1] - path[i];
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (s + len >= at && len > 0) return path[i] + d * ((at - s) / len);
        s += len;
    }
    return path.back() + (path.back() - path[path.size() - 2]).normalized() * (at - s);
}

/// Drives the first level of `mode` with the keys; returns what went wrong, or "".
std::string play_first_level(scenes::CourseMode mode, double& clock_left) {
    auto xvfb = on_path("xvfb-run");
    const scenes::CourseLayout laid = scenes::layout_course(bl::test::shipped_courses()->level(mode, 0));
    const std::vector<bl::Vec3>& path = laid.path.waypoints;
    TempDir dir;
    Player p(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "k.png").string(), "--script",
                                "/dev/stdin", "--data-dir", dir.path().string()}));
    if (!p.running()) return "the game did not start";
    const bool gt = mode == scenes::CourseMode::GT;
    p.say(std::string("pref ") + (gt ? "GTMODE" : "MRMODE") + " 1");
    p.say("pref CarID 0");
    p.say("start GamePlay");
    p.say("await get GameManager.Starttime == true 60");
    p.say("key down Up");
    float progress = 0;
    std::string held;  // the steering key down now: "", "Left" or "Right"
    for (int cycle = 0; cycle < 4000; ++cycle) {
        const std::string done = p.ask("get CarManager.success");
        if (p.gone()) return "the game stopped answering: " + p.errors();
        if (done == "true") {
            clock_left = std::stod(p.ask("get GameManager.seconds"));
            return {};
        }
        if (p.ask("get CarManager.failedonce") == "true") {
            const bl::Vec3 at = vec(p.ask("get @Car_0.pos"));
            return "the attempt ended at " + std::to_string(at.x) + ", " + std::to_string(at.z) + ", " +
                   std::to_string(progress) + " m along: " + p.ask("get @RunNoticeText.text");
        }
        const bl::Vec3 at = vec(p.ask("get @Car_0.pos"));
        const float heading = std::stof(p.ask("heading")) * std::numbers::pi_v<float> / 180;
        const float speed = std::stof(p.ask("speed"));
        progress = along(path, at, progress);
        // Look well ahead at speed, as a driver does; steer for that point.
        const bl::Vec3 aim = point_at(path, progress + 8 + 0.6f * speed);
        const float want = std::atan2(aim.x - at.x, aim.z - at.z);
        const float off =
            std::remainder(want - heading, 2 * std::numbers::pi_v<float>) * 180 / std::numbers::pi_v<float>;
        const std::string key = off > 1.5f ? "Right" : off < -1.5f ? "Left" : "";
        if (key != held) {
            if (!held.empty()) p.say("key up " + held);
            if (!key.empty()) p.say("key down " + key);
            held = key;
        }
        p.say("frames 3");  // a twentieth of a second to the next look
    }
    return "still driving after 200 s";
}

TEST(KeyDriver, HoldingUpAndTappingTheArrowsFinishesTheFirstLevelOfEachMode) {
    if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    for (scenes::CourseMode mode : {scenes::CourseMode::GT, scenes::CourseMode::MR}) {
        double left = 0;
        const std::string why = play_first_level(mode, left);
        const char* name = mode == scenes::CourseMode::GT ? "GT 1" : "MR 1";
        EXPECT_EQ(why, "") << name;
        std::cout << name << ": finished with " << left << " s on the clock\n";
    }
}

}  // namespace
}  // namespace desktop_test
