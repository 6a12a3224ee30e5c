// The desktop front end's pictures: each check scenario renders under Xvfb to
// a PNG that is neither blank nor the same as another scenario's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/image_decode.h"
#include "tests/app/desktop/run_process.h"

namespace desktop_test {
namespace {

const std::array<const char*, 6> kScenes = {"consent", "showroom",  "countdown",
                                            "driving", "revive_ad", "success"};

struct Picture {
    bl::Texture image;
    std::string log;
};

/// Luminance spread and the number of distinct colours (5 bits a channel).
void variety(const bl::ImageData& img, double& spread, std::size_t& colours) {
    double sum = 0, sq = 0;
    std::set<std::uint32_t> seen;
    const std::size_t n = img.rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &img.rgba[i * 4];
        double l = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += l;
        sq += l * l;
        seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
    const double mean = sum / static_cast<double>(n);
    spread = std::sqrt(std::max(0.0, sq / static_cast<double>(n) - mean * mean));
    colours = seen.size();
}

double mean_difference(const bl::ImageData& a, const bl::ImageData& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) d += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return d / static_cast<double>(a.rgba.size());
}

/// The pictures of every scene: at two window sizes, at both qualities.
struct Shot {
    const char* size;
    int width, height;
    const char* quality;
};
constexpr std::array<Shot, 4> kShots{{{"1280x720", 1280, 720, "high"},
                                      {"1280x720", 1280, 720, "low"},
                                      {"1920x1080", 1920, 1080, "high"},
                                      {"1920x1080", 1920, 1080, "low"}}};

std::string shot_name(const std::string& scene, const Shot& s) {
    return scene + "_" + s.size + "_" + s.quality + ".png";
}

/// The share of pixels where two pictures differ by more than a rounding.
double changed_share(const bl::ImageData& a, const bl::ImageData& b) {
    std::size_t changed = 0;
    const std::size_t n = a.rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > 3) {
                ++changed;
                break;
            }
    return static_cast<double>(changed) / static_cast<double>(n);
}

TEST(DesktopScreenshot, EachCheckSceneRendersItsOwnPictureAtEachSizeAndQuality) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    std::map<std::string, Picture> pics;
    for (const char* scene : kScenes) {
        // The scenario, then a picture at each size and quality of the same moment.
        const std::string source =
            std::string(BRISKLANE_SOURCE_DIR) + "/tests/app/desktop/scenarios/" + scene + ".sim";
        const auto script = dir.path() / (std::string(scene) + ".sim");
        {
            std::ofstream out(script);
            out << slurp(source) << "\n";
            for (const Shot& s : kShots)
                out << "snap " << (dir.path() / shot_name(scene, s)).string() << " " << s.size << " "
                    << s.quality << "\n";
        }
        const auto png = dir.path() / (std::string(scene) + ".png");
        Outcome r =
            run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", png.string(), "--script", script.string()}),
                window_env(), {}, 200);
        ASSERT_FALSE(r.timed_out) << scene;
        ASSERT_EQ(r.status, 0) << scene << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << scene << ": " << r.out;
        for (const Shot& s : kShots) {
            const std::string name = shot_name(scene, s);
            const std::string bytes = slurp(dir.path() / name);
            auto decoded = bl::decode_image(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            ASSERT_TRUE(decoded.image) << name << ": " << decoded.error;
            EXPECT_EQ(decoded.image->width, s.width) << name;
            EXPECT_EQ(decoded.image->height, s.height) << name;
            pics[name] = {decoded.image, r.err};
        }
    }
    for (const auto& [name, pic] : pics) {
        double spread = 0;
        std::size_t colours = 0;
        variety(*pic.image, spread, colours);
        EXPECT_GT(spread, 8.0) << name << " is nearly one colour";
        EXPECT_GT(colours, 60u) << name << " has too few colours to be a picture";
    }
    for (const Shot& s : kShots)
        for (std::size_t i = 0; i < kScenes.size(); ++i)
            for (std::size_t k = i + 1; k < kScenes.size(); ++k)
                EXPECT_GT(mean_difference(*pics[shot_name(kScenes[i], s)].image,
                                          *pics[shot_name(kScenes[k], s)].image),
                          3.0)
                    << kScenes[i] << " and " << kScenes[k] << " look the same at " << s.size << " "
                    << s.quality;
    // The two qualities draw different pictures of the same moment: much of
    // the picture where the world is in view, a little where a dialog or a
    // panel covers and dims most of it.
    for (const char* scene : kScenes) {
        const std::string name = scene;
        const bool covered = name == "consent" || name == "success" || name == "revive_ad";
        for (std::size_t i = 0; i < kShots.size(); i += 2)
            EXPECT_GT(changed_share(*pics[shot_name(scene, kShots[i])].image,
                                    *pics[shot_name(scene, kShots[i + 1])].image),
                      covered ? 0.002 : 0.05)
                << scene << " looks the same at both qualities at " << kShots[i].size;
    }
}

// Through the window's own pointer and keys, as a player plays: presses land
// on what is drawn on top, the on-screen pedal drives, the pause button
// pauses (taps); the menus from the keyboard, Escape one screen back, the quit
// question only in the showroom (menu_keys); Escape and P pause a race, the
// help pauses it, an interstitial closes on Escape (race_keys); over an
// advertisement P, F1 and a pad's start do nothing, Escape closes it (ad_keys).
TEST(DesktopScreenshot, PointerAndKeysThroughTheWindowPlayAsAPlayerDoes) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* scenario : {"taps", "menu_keys", "race_keys", "ad_keys"}) {
        TempDir dir;
        const std::string script =
            std::string(BRISKLANE_SOURCE_DIR) + "/tests/app/desktop/scenarios/" + scenario + ".sim";
        Outcome r = run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "p.png").string(),
                                           "--script", script, "--data-dir", dir.path().string()}),
                        window_env(), {}, 100);
        ASSERT_FALSE(r.timed_out) << scenario;
        EXPECT_EQ(r.status, 0) << scenario << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << scenario << "\n" << r.out;
    }
}

struct Rect {
    std::string name;
    long x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool inside(const Rect& o) const {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.name << " " << r.x << " " << r.y << " " << r.w << " " << r.h;
}

bool parse_rect(const std::string& text, Rect& r) {
    std::istringstream in(text);
    return static_cast<bool>(in >> r.name >> r.x >> r.y >> r.w >> r.h);
}

/// One screen of a layout scenario: the banner, what can be pressed, and the
/// other rects it asked for (notices, cards).
struct Screen {
    std::optional<Rect> banner;
    std::vector<Rect> pressable;
    std::vector<Rect> drawn;
};

/// Each `rect banner` line starts a screen; `rects` lines and `rect @NAME`
/// answers belong to the screen they follow.
std::vector<Screen> screens_of(const std::string& out) {
    std::vector<Screen> screens;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Rect r;
        if (line.starts_with("rect banner = ")) {
            screens.emplace_back();
            if (parse_rect(line.substr(14), r)) screens.back().banner = r;
        } else if (line.starts_with("rect @") && !screens.empty()) {
            const auto eq = line.find(" = ");
            if (eq != std::string::npos && parse_rect(line.substr(eq + 3), r))
                screens.back().drawn.push_back(r);
        } else if (!screens.empty() && parse_rect(line, r) && line.find(" = ") == std::string::npos) {
            screens.back().pressable.push_back(r);
        }
    }
    return screens;
}

// At each window shape, with a banner shown: nothing a player can press lies
// under the banner or on another pressable thing, and the notices and cards
// the scenario names lie clear of both. A card's texts stay on their card.
TEST(DesktopScreenshot, NothingPressableLiesUnderTheBannerOrOnAnotherAtAnyWindowSize) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {640, 900}};
    const std::pair<const char*, std::size_t> scenarios[] = {{"layout_menu", 4}, {"layout_level", 5}};
    for (auto [scenario, screen_count] : scenarios)
        for (auto [w, h] : sizes) {
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            const std::string what = std::string(scenario) + " at " + size;
            const std::string script =
                std::string(BRISKLANE_SOURCE_DIR) + "/tests/app/desktop/scenarios/" + scenario + ".sim";
            Outcome r = run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "l.png").string(),
                                               "--script", script, "--windowed", size}),
                            window_env(), {}, 100);
            ASSERT_FALSE(r.timed_out) << what;
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
            const std::vector<Screen> screens = screens_of(r.out);
            EXPECT_EQ(screens.size(), screen_count) << what << "\n" << r.out;
            const Rect window{"window", 0, 0, w, h};
            for (std::size_t n = 0; n < screens.size(); ++n) {
                const Screen& sc = screens[n];
                const std::string at = what + ", screen " + std::to_string(n + 1);
                ASSERT_TRUE(sc.banner) << at << ": no banner on screen";
                EXPECT_FALSE(sc.pressable.empty()) << at << ": nothing to press";
                for (std::size_t i = 0; i < sc.pressable.size(); ++i) {
                    const Rect& a = sc.pressable[i];
                    EXPECT_TRUE(a.inside(window)) << at << ": " << a << " leaves the window";
                    EXPECT_FALSE(a.overlaps(*sc.banner)) << at << ": " << a << " lies under " << *sc.banner;
                    for (std::size_t k = i + 1; k < sc.pressable.size(); ++k)
                        EXPECT_FALSE(a.overlaps(sc.pressable[k]))
                            << at << ": " << a << " and " << sc.pressable[k];
                }
                for (const Rect& d : sc.drawn) {
                    if (d.name.find('_') != std::string::npos) continue;  // a card's text: checked below
                    EXPECT_TRUE(d.inside(window)) << at << ": " << d << " leaves the window";
                    EXPECT_FALSE(d.overlaps(*sc.banner)) << at << ": " << d << " lies under the banner";
                    for (const Rect& p : sc.pressable)
                        EXPECT_FALSE(d.overlaps(p)) << at << ": " << d << " covers " << p;
                    // Two notices never share room; a count on its own ring lies wholly on it.
                    for (const Rect& o : sc.drawn)
                        if (&o != &d && o.name.find('_') == std::string::npos && !o.inside(d) &&
                            !d.inside(o)) {
                            EXPECT_FALSE(d.overlaps(o)) << at << ": " << d << " and " << o;
                        }
                }
                // Texts named after their card ("CarSpec_1_TopSpeed" on "CarSpec_1") stay on it.
                for (const Rect& t : sc.drawn)
                    for (const Rect& card : sc.drawn)
                        if (t.name.starts_with(card.name + "_")) {
                            EXPECT_TRUE(t.inside(card)) << at << ": " << t << " spills out of " << card;
                        }
            }
        }
}

}  // namespace
}  // namespace desktop_test
