/*
 * Computes the images and the backdrop mesh from arithmetic alone, so the same build gives the
 * same pixels on every call and the functions can run in any order. A hashed lattice feeds
 * tiling_noise, which shapes the cloud layer, the cloud sprites and the skyline of horizon_mesh.
 * The image painters write floating-point colours through a Canvas and move its pixels out at the
 * end; the banner takes its letters from a glyph table instead of noise.
 */
#include "platform/render/textures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bl {

namespace textures {

namespace {

// Unsigned arithmetic wraps on overflow, which the mixing relies on. The last shift folds high
// bits down into the low 24 that unit() reads.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
// Keeps 24 bits because a float holds that many exactly; both 0 and 1 can come out.
float unit(std::uint32_t h) { return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff); }
// The slope is zero at 0 and at 1, so neighbouring noise cells meet without a crease. Expects t in
// 0..1.
float smooth(float t) { return t * t * (3 - 2 * t); }

struct Canvas {
    ImageData img;
    Canvas(int w, int h) {
        img.width = w;
        img.height = h;
        img.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
    }
    // Colours are clamped, so callers may overshoot 1, but x and y are not checked and must lie
    // inside the image.
    void set(int x, int y, float r, float g, float b, float a = 1) {
        auto to8 = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                                     static_cast<std::size_t>(x)) *
                                    4];
        p[0] = to8(r);
        p[1] = to8(g);
        p[2] = to8(b);
        p[3] = to8(a);
    }
};

// Letters of a 5 x 7 block font, top row first, for the banner.
constexpr std::array<std::array<const char*, 7>, 5> kFinishGlyphs{{
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},  // I
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"},  // N
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
}};
constexpr int kFinishWord[] = {0, 1, 2, 1, 3, 4};  // F I N I S H

}  // namespace

// Sums octaves of lattice noise, each twice as fine and half as strong as the one before, and
// divides by the total weight to stay in 0..1. The lattice period doubles together with the
// coordinates, so every octave repeats after `period` input units: with period 4, x = 4 wraps to
// column 0 in the first octave, and in the second x = 8 wraps by 8 to 0 again. No octaves give 0.
float tiling_noise(float x, float y, int period, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0, amp = 1;
    int p = std::max(1, period);
    float fx = x, fy = y;
    for (int o = 0; o < octaves; ++o) {
        const float gx = std::floor(fx), gy = std::floor(fy);
        const float tx = smooth(fx - gx), ty = smooth(fy - gy);
        // The remainder of a negative number is negative in C++, so -1 with period 4 gives -1 and
        // is lifted to 3.
        auto wrap = [p](float g) {
            const int i = static_cast<int>(g) % p;
            return static_cast<std::uint32_t>(i < 0 ? i + p : i);
        };
        const std::uint32_t x0 = wrap(gx), x1 = wrap(gx + 1), y0 = wrap(gy), y1 = wrap(gy + 1);
        // A seed of its own for each octave keeps them from repeating the same values at lattice
        // points they share.
        const std::uint32_t s = seed + static_cast<std::uint32_t>(o) * 101u;
        const float a = unit(hash(x0, y0, s)), b = unit(hash(x1, y0, s)), c = unit(hash(x0, y1, s)),
                    d = unit(hash(x1, y1, s));
        sum += amp * ((a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty);
        weight += amp;
        amp *= 0.5f;
        fx *= 2;
        fy *= 2;
        p *= 2;
    }
    return weight > 0 ? sum / weight : 0;
}

// Averages blocks of 2 x 2 pixels, each channel by itself. A side of 1 stays 1, its only row or
// column being read twice; a larger odd side loses its last one, so width 5 becomes 2. The image
// must have at least one pixel.
ImageData half_size(const ImageData& img) {
    ImageData out;
    out.width = std::max(1, img.width / 2);
    out.height = std::max(1, img.height / 2);
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    auto at = [&img](int x, int y, int c) {
        x = std::min(x, img.width - 1);
        y = std::min(y, img.height - 1);
        return static_cast<int>(img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                                          static_cast<std::size_t>(x)) *
                                             4 +
                                         static_cast<std::size_t>(c)]);
    };
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to nearest: a sum of 7 gives 2, and the largest, 1020, still
                // gives 255.
                out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                          static_cast<std::size_t>(x)) *
                             4 +
                         static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return out;
}

ImageData clouds() {
    constexpr int N = 256;
    Canvas c(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float u = static_cast<float>(x) / N, v = static_cast<float>(y) / N;
            // Four lattice cells span the image and the period is also 4, so opposite edges join
            // without a seam.
            const float n = tiling_noise(u * 4, v * 4, 4, 5, 31);
            // Noise below 0.5 is clear sky and above 0.72 full cloud; 0.61 lands halfway, at alpha
            // 0.5. Shading starts only at 0.58, so thin edges stay bright.
            const float cover = std::clamp((n - 0.5f) / 0.22f, 0.0f, 1.0f);
            const float shade = 1.0f - 0.28f * std::clamp((n - 0.58f) / 0.2f, 0.0f, 1.0f);
            c.set(x, y, shade, shade, shade * 1.02f, cover * cover * (3 - 2 * cover));
        }
    return std::move(c.img);
}

// Lays out one atlas: four clouds of 128 x 64 in the top half, two by two, and the sun in the
// lower left quarter.
ImageData sky_sprites() {
    constexpr int N = 256, CW = 128, CH = 64;
    Canvas c(N, N);
    // A Canvas starts opaque white; without this the unpainted lower right quarter would show.
    for (auto& v : c.img.rgba) v = 0;
    for (int cell = 0; cell < 4; ++cell) {
        const int ox = (cell % 2) * CW, oy = (cell / 2) * CH;
        const auto seed = static_cast<std::uint32_t>(51 + cell);
        for (int y = 0; y < CH; ++y)
            for (int x = 0; x < CW; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / CW, v = (static_cast<float>(y) + 0.5f) / CH;
                // A heap of rounded bumps on a flatter base, ragged at its rim.
                const float n = tiling_noise(u * 6, v * 3, 64, 4, seed);
                // The ellipse is centred at v = 0.6 and reaches 0.52 one way but only 0.3 the
                // other, which flattens the base.
                const float du = (u - 0.5f) / 0.47f, dv = (v - 0.6f) / (v > 0.6f ? 0.3f : 0.52f);
                const float body = 1 - (du * du + dv * dv);
                const float rim = std::min({u, 1 - u, v, 1 - v}) * 14;  // nothing at the cell's edge
                const float cover =
                    std::clamp(body * 1.7f + (n - 0.5f) * 1.5f, 0.0f, 1.0f) * std::clamp(rim, 0.0f, 1.0f);
                const float shade =
                    1.0f - 0.3f * smooth(std::clamp(v * 1.1f - 0.1f, 0.0f, 1.0f)) + (n - 0.5f) * 0.08f;
                c.set(ox + x, oy + y, shade, shade, shade * 1.03f, smooth(cover));
            }
    }
    // The sun: a bright disc in a soft glow that fades out before the cell's edge.
    constexpr int S = 128;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            // Coordinates run from -1 to 1 across the cell and r is the squared distance. The disc
            // is solid up to r of about 0.28 and gone at 0.45, while the glow reaches zero at r =
            // 1. Their sum can pass 1 in the middle, where set() clamps it.
            const float dx = (static_cast<float>(x) + 0.5f) / S * 2 - 1,
                        dy = (static_cast<float>(y) + 0.5f) / S * 2 - 1;
            const float r = dx * dx + dy * dy;
            const float a =
                std::clamp((0.45f - r) * 6, 0.0f, 1.0f) * 0.95f + std::clamp(1 - r, 0.0f, 1.0f) * 0.25f;
            c.set(x, 2 * CH + y, 1.0f, 0.97f, 0.86f, a);
        }
    return std::move(c.img);
}

ImageData banner() {
    constexpr int W = 256, H = 64;
    Canvas c(W, H);
    constexpr int kBand = 8, kScale = 5;
    // This makes 175 pixels, so the word starts at x0 = 40; each letter advances six glyph
    // columns, the sixth being blank.
    constexpr int kWordW = 6 * 5 * kScale + 5 * kScale;  // six letters and the gaps between them
    const int x0 = (W - kWordW) / 2, y0 = (H - 7 * kScale) / 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (y < kBand || y >= H - kBand) {
                const bool dark = ((x / kBand) + (y / (kBand / 2))) % 2 == 0;
                c.set(x, y, dark ? 0.08f : 0.96f, dark ? 0.08f : 0.96f, dark ? 0.09f : 0.96f);
                continue;
            }
            bool ink = false;
            const int gx = (x - x0) / kScale, gy = (y - y0) / kScale;
            // The tests against x0 and y0 are needed because division truncates towards zero: x =
            // 39 would also give column 0. The upper limits keep the glyph lookups inside their
            // tables.
            if (x >= x0 && y >= y0 && gy < 7 && gx < 6 * 6) {
                const int letter = gx / 6, col = gx % 6;
                if (col < 5)
                    ink = kFinishGlyphs[static_cast<std::size_t>(kFinishWord[letter])]
                                       [static_cast<std::size_t>(gy)][col] == '#';
            }
            if (ink) c.set(x, y, 1.0f, 0.97f, 0.9f);
            else c.set(x, y, 0.78f, 0.1f, 0.12f);
        }
    return std::move(c.img);
}

}  // namespace textures

// Builds two closed rings of quads round the origin. All corners lie at distance 1, so depth
// hardly separates the ranges; the far one comes first in the mesh.
MeshData horizon_mesh(PartColor haze) {
    MeshBuilder b;
    constexpr float kPi = 3.14159265358979f;
    auto dir = [](float az, float el_deg) {
        const float el = el_deg * kPi / 180.0f;
        return Vec3{std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)};
    };
    auto mix = [](PartColor a, PartColor c, float t) {
        auto m = [t](std::uint8_t x, std::uint8_t y) {
            return static_cast<std::uint8_t>(static_cast<float>(x) +
                                             (static_cast<float>(y) - static_cast<float>(x)) * t);
        };
        return PartColor{m(a.r, c.r), m(a.g, c.g), m(a.b, c.b), 0};
    };
    struct Range {
        float low, high;  // degrees above the horizon
        PartColor rock;
        float snow_above;  // degrees; peaks higher than this are white
        std::uint32_t seed;
        int bumps;
    };
    // The hills top out at 3.2 degrees, so their snow line of 99 is never reached.
    const Range ranges[] = {
        {2.0f, 7.5f, {104, 122, 150, 0}, 5.8f, 51, 7},  // the far mountains, blue with distance
        {0.8f, 3.2f, {82, 110, 96, 0}, 99, 52, 11},     // the nearer hills, green-grey
    };
    constexpr int kSteps = 192;
    constexpr PartColor kSnow{236, 240, 246, 0};
    for (const Range& r : ranges) {
        for (int i = 0; i < kSteps; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / kSteps;
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / kSteps;
            auto height = [&](int k) {
                // The remainder makes step 192 equal step 0, so the skyline closes exactly.
                const float t = static_cast<float>(k % kSteps) / kSteps;
                const float n =
                    textures::tiling_noise(t * static_cast<float>(r.bumps), 0.5f, r.bumps, 4, r.seed);
                // Noise up to 0.25 stays at the low line, and the power widens valleys and narrows
                // peaks: 0.55 gives 0.5, then about 0.33, so a mountain of about 3.8 degrees.
                const float peak = std::pow(std::clamp((n - 0.25f) / 0.6f, 0.0f, 1.0f), 1.6f);
                return r.low + (r.high - r.low) * peak;
            };
            const float h0 = height(i), h1 = height(i + 1);
            auto top_color = [&](float h) {
                if (h > r.snow_above) return kSnow;
                return mix(r.rock, haze, 0.15f);
            };
            // The feet reach below the horizon so that no gap opens along it.
            const Vec3 f0 = dir(a0, -1.5f), f1 = dir(a1, -1.5f);
            const Vec3 t0 = dir(a0, h0), t1 = dir(a1, h1);
            const PartColor foot = mix(r.rock, haze, 0.75f);
            // Faces point at the eye (the centre of the ring).
            const Vec3 inward = -(dir((a0 + a1) / 2, 0));
            // The colours follow the order of the corners: feet first, then the tops from a1 back
            // to a0.
            b.quad(f0, f1, t1, t0, inward, {foot, foot, top_color(h1), top_color(h0)});
        }
    }
    return std::move(b).take();
}

}  // namespace bl
