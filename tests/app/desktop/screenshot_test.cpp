// The desktop front end's pictures: each check scenario renders under Xvfb to
// a PNG that is neither blank nor the same as another scenario's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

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
    // The two qualities draw different pictures of the same moment.
    for (const char* scene : kScenes)
        for (std::size_t i = 0; i < kShots.size(); i += 2)
            EXPECT_GT(mean_difference(*pics[shot_name(scene, kShots[i])].image,
                                      *pics[shot_name(scene, kShots[i + 1])].image),
                      0.5)
                << scene << " looks the same at both qualities at " << kShots[i].size;
}

// The window's own pointer path: presses land on what is drawn on top, the
// on-screen pedal drives, the pause button pauses (see the scenario).
TEST(DesktopScreenshot, TapsThroughTheWindowPlayAsAPlayerDoes) {
    auto xvfb = on_path("xvfb-run");
    if (!xvfb) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    const std::string script = std::string(BRISKLANE_SOURCE_DIR) + "/tests/app/desktop/scenarios/taps.sim";
    Outcome r = run(under_xvfb(*xvfb, {BRISKLANE_EXE, "--screenshot", (dir.path() / "taps.png").string(),
                                       "--script", script, "--data-dir", dir.path().string()}),
                    window_env(), {}, 100);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace desktop_test
