// The drawing helpers that need no OpenGL: the camera's matrices, the
// particles, the procedural textures and the camera choice.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera_pick.h"
#include "platform/render/mat4.h"
#include "platform/render/mesh_shape.h"
#include "platform/render/particles.h"
#include "platform/render/textures.h"
#include "tests/support/probe.h"

namespace bl::test {
namespace {

TEST(Mat4, TheCameraLooksDownItsForwardAxis) {
    Quat turn = Quat::euler(0, 90, 0);  // +z turns to +x
    // The product works from right to left: the view first brings the point before the camera,
    // then the projection maps it to the picture. Swapping the factors breaks both.
    Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 500) * Mat4::view({10, 2, 0}, turn);
    // The eye is at x = 10 and looks along +x, so this point is 10 units straight ahead and must
    // land in the middle of the picture, between the near and far planes.
    Vec3 ahead = vp.transform_point({20, 2, 0});
    EXPECT_NEAR(ahead.x, 0, 1e-4f);
    EXPECT_NEAR(ahead.y, 0, 1e-4f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    // The camera's own right shows on the right of the picture, its up at the top.
    Vec3 right = vp.transform_point(Vec3{20, 2, 0} + turn.rotate(Vec3::right()));
    // A mirrored view would still pass the check straight ahead; only a point off the axis shows
    // it. The turn takes right from +x to -z, so the point tried is (20, 2, -1).
    EXPECT_GT(right.x, 0);
    Vec3 up = vp.transform_point({20, 3, 0});
    EXPECT_GT(up.y, 0);
}

TEST(Particles, BurstsFillAFixedPoolAndFadeAway) {
    ParticlePool pool(50);
    Burst b;
    b.count = 30;
    b.life = 1;
    b.gravity = 10;
    pool.emit(b, {0, 5, 0});
    EXPECT_EQ(pool.live().size(), 30u);
    // 30 + 30 is ten more than the pool holds.
    pool.emit(b, {0, 5, 0});
    EXPECT_EQ(pool.live().size(), 50u);  // full: the oldest gave way
    pool.update(0.2f);
    // Gravity only pulls down, so in 0.2 s no particle may have risen more than its spread allows
    // as a starting speed; 0.01 is for rounding.
    for (const Particle& p : pool.live()) EXPECT_LT(p.position.y, 5 + 0.2f * b.spread + 0.01f);
    // Two more seconds in small steps, well past the life of one second.
    for (int i = 0; i < 20; ++i) pool.update(0.1f);
    EXPECT_TRUE(pool.live().empty());
    EXPECT_EQ(pool.capacity(), 50u);
}

TEST(Textures, EachIsMadeAtItsSizeAndTheTilingOnesRepeatSeamlessly) {
    struct Case {
        ImageData img;
        int w, h;
        bool tiles;
    };
    Case cases[] = {{textures::clouds(), 256, 256, true},
                    {textures::sky_sprites(), 256, 256, false},
                    {textures::banner(), 256, 64, false}};
    for (Case& c : cases) {
        ASSERT_EQ(c.img.width, c.w);
        ASSERT_EQ(c.img.height, c.h);
        ASSERT_EQ(c.img.rgba.size(), static_cast<std::size_t>(c.w * c.h * 4));
        if (!c.tiles) continue;
        // Across the wrap, neighbours differ no more than neighbours inside do.
        auto at = [&](int x, int y, int ch) {
            return static_cast<int>(c.img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(c.w) +
                                                static_cast<std::size_t>(x)) *
                                                   4 +
                                               static_cast<std::size_t>(ch)]);
        };
        double wrap = 0, inside = 0;
        for (int y = 0; y < c.h; ++y)
            for (int ch = 0; ch < 4; ++ch) {
                // The last column against the first, which meet when the picture repeats. The two
                // middle columns, 127 and 128 of 256, give the measure of what is normal in this
                // picture.
                wrap += std::abs(at(c.w - 1, y, ch) - at(0, y, ch));
                inside += std::abs(at(c.w / 2, y, ch) - at(c.w / 2 - 1, y, ch));
            }
        // The added height allows a difference of one per row, so that a nearly even picture,
        // where inside is close to 0, does not fail over rounding.
        EXPECT_LT(wrap, inside * 2 + c.h) << c.w << "x" << c.h;
    }
    // The sky's sprites: each cloud's cell clear at its edges and dense in its
    // middle, the sun's disc bright in its middle and clear at its corners.
    const ImageData puffs = textures::sky_sprites();
    auto alpha = [&](int x, int y) {
        return puffs.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(puffs.width) +
                           static_cast<std::size_t>(x)) *
                              4 +
                          3];
    };
    // The four clouds fill the upper half in cells of 128 by 64; the sun has the 128 by 128 square
    // at the lower left, with its middle at (64, 192). Clear edges keep a cell from bleeding into
    // the next when the texture is smoothed.
    for (int qx : {0, 128})
        for (int qy : {0, 64}) {
            EXPECT_EQ(alpha(qx, qy + 32), 0);
            EXPECT_EQ(alpha(qx + 64, qy), 0);
            EXPECT_GT(alpha(qx + 64, qy + 36), 200);
        }
    EXPECT_GT(alpha(64, 192), 240);
    EXPECT_EQ(alpha(0, 128), 0);
}

// A texture's smaller levels: each pixel the mean of the two by two under
// it, an odd edge kept, down to one pixel.
TEST(Textures, EachSmallerLevelIsTheMeanOfTheLevelAbove) {
    ImageData img;
    img.width = 3;
    img.height = 2;
    img.rgba = {0,  0, 0, 255, 100, 10, 0, 255, 7, 7, 7, 7,  //
                40, 0, 0, 255, 60,  30, 2, 255, 9, 9, 9, 9};
    const ImageData half = textures::half_size(img);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 1);
    // Red is (0 + 100 + 40 + 60) / 4 = 50 and green (0 + 10 + 0 + 30) / 4 = 10. Blue is 2 / 4 =
    // 0.5 and comes out as 1, so halves round up. The third column, with its 7s and 9s, takes no
    // part.
    EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{50, 10, 1, 255}));
    ImageData clouds = textures::clouds();
    int levels = 0;
    // Goes on until both sides are 1, so half_size must never take a side down to 0 nor leave a
    // larger one as it is, or the loop would not end.
    while (clouds.width > 1 || clouds.height > 1) {
        clouds = textures::half_size(clouds);
        ++levels;
    }
    EXPECT_EQ(levels, 8);  // 256 to 1
    EXPECT_EQ(clouds.rgba.size(), 4u);
}

TEST(CameraPick, FinishCameraThenTheCameraThenAnyCamThenADefault) {
    struct Case {
        std::vector<std::pair<std::string, bool>> objects;  // name, active
        std::string picked;                                 // "" for the default view
    };
    // Camera wins over MainCam though it is made later, so the name counts before the order. An
    // inactive camera is passed over for the next choice, and orbitcam shows that small letters
    // match as well.
    const Case cases[] = {
        {{{"Cam", true}}, "Cam"},
        {{{"MainCam", true}, {"Camera", true}}, "Camera"},
        {{{"Camera", true}, {"GT_1_FinishCam", true}}, "GT_1_FinishCam"},
        {{{"Camera", true}, {"GT_1_FinishCam", false}}, "Camera"},
        {{{"Camera", false}, {"orbitcam", true}}, "orbitcam"},
        {{{"Player", true}}, ""},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that no camera of the last one is left to be picked.
        EngineFixture f;
        for (const auto& [name, active] : c.objects) {
            SceneObject& o = f.engine.create_object(name);
            o.transform().set_position({1, 2, 3});
            o.set_active(active);
        }
        CameraView v = pick_camera(f.engine.objects());
        // With no camera found the object is null, which is turned into the empty name that the
        // last case expects.
        EXPECT_EQ(v.object ? v.object->name() : std::string(), c.picked);
        if (v.object) {
            // All objects stand at the same place, so this only shows that the eye is taken from
            // the object; the name above tells which one it was.
            EXPECT_EQ(v.eye, (Vec3{1, 2, 3}));
        }
    }
}

}  // namespace
}  // namespace bl::test
