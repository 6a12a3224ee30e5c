/*
 * Builds the body of a car as one coloured mesh in the unit box and, alongside it, notes where its
 * wheels belong. build_car() picks the numbers for a style and hands them to common(), or
 * assembles the open racer and the buggy by hand, and either way wheels() records the hubs. The
 * two public functions run that same build and keep one half of the result: build_car_mesh() the
 * geometry, car_wheels() the wheel data. Body and wheels therefore agree as long as both are asked
 * for the same style.
 */
#include <algorithm>

#include "platform/shapes/shape_meshes.h"

namespace bl {

namespace {
constexpr PartColor kPaint{255, 255, 255, 255};
constexpr PartColor kGlass{52, 70, 92, 0};
constexpr PartColor kHead{255, 246, 205, 0, glow::lamp};
constexpr PartColor kTail{150, 20, 24, 0, glow::brake};
constexpr PartColor kTrim{46, 47, 52, 0};
constexpr PartColor kHelmet{240, 240, 240, 0};

using Profile = std::vector<std::pair<float, float>>;

/// What tells one body style from another; the car fits the unit box, nose at +z.
struct Style {
    // The styles below fill this struct by position, so a field moved or added here shifts the
    // numbers in each of them. The list must hold at least one point, since common() reads the
    // first.
    Profile body;     ///< side profile (z, y) of the lower body
    float body_half;  ///< half width of the body
    Profile cabin;    ///< the glasshouse profile; empty for none
    float cabin_half;
    // These repeat the top edge of the cabin profile: the hatchback's glass ends in z -0.45..0 at
    // y 0.42, and so does its panel. Change both together, or the roof floats off the glass or
    // sinks into it.
    float roof_z0, roof_z1, roof_y;  ///< painted roof panel over the glass
    float wheel_r, wheel_z, wheel_half;
    float lights_y;
};

/// The body's builder, which also notes where the wheels go.
struct CarBuilder : MeshBuilder {
    CarWheels wheels;
};

// The wheels are meshes of their own, turned and steered by the front end.
void wheels(CarBuilder& b, const Style& s) {
    // Radius, half width and hubs are fractions of the unit box, not metres; whoever draws the
    // wheels scales them by the car's size.
    b.wheels.radius = s.wheel_r;
    b.wheels.half_width = s.wheel_half;
    int i = 0;
    // Nose wheels come first, and -x before +x, giving 0 and 1 at the nose, 2 and 3 at the tail.
    // RenderList::add_car() pairs these indices with the physics wheels. A hub sits one half width
    // inside the box's side and one radius above its floor: radius 0.17 puts it at y = -0.33.
    for (int sz : {1, -1})
        for (int sx : {-1, 1})
            b.wheels.hubs[static_cast<std::size_t>(i++)] = {static_cast<float>(sx) * (0.5f - s.wheel_half),
                                                            -0.5f + s.wheel_r,
                                                            static_cast<float>(sz) * s.wheel_z};
}

// Assembles a closed car. The bumpers and lamps sit at fixed z near -0.5 and 0.5, so a body
// profile passed here has to reach both ends of the box.
void common(CarBuilder& b, const Style& s) {
    b.hull_x(s.body, s.body_half, s.body_half * 0.94f, kPaint);
    if (!s.cabin.empty()) {
        // The glasshouse narrows toward the roof, which is painted like the body.
        const float top = s.cabin_half * 0.8f;
        b.hull_x(s.cabin, s.cabin_half, top, kGlass);
        if (s.roof_z1 > s.roof_z0)
            b.box({-top - 0.012f, s.roof_y, s.roof_z0}, {top + 0.012f, s.roof_y + 0.03f, s.roof_z1}, kPaint);
    }
    // Bumpers in dark trim at the bottom of the nose and the tail, a grille between the lamps.
    float bottom = s.body[0].second;
    // The lowest point may be anywhere in the profile, so it is searched for; the bumpers then
    // start at the body's underside whatever the style.
    for (auto [z, y] : s.body) bottom = std::min(bottom, y);
    const float bh = s.body_half * 0.98f;
    b.box({-bh, bottom, 0.46f}, {bh, bottom + 0.07f, 0.5f}, kTrim);
    b.box({-bh, bottom, -0.5f}, {bh, bottom + 0.07f, -0.46f}, kTrim);
    // Grille and head lamps end on the same plane, z = 0.5, so they must not overlap sideways.
    // With body_half 0.48 the grille stops at x = 0.144 and a lamp begins at 0.198; below a half
    // width of about 0.31 they would meet.
    b.box({-s.body_half * 0.3f, s.lights_y - 0.035f, 0.49f}, {s.body_half * 0.3f, s.lights_y + 0.02f, 0.5f},
          kTrim);
    // Lights sit just proud of the nose and the tail.
    float lx = s.body_half * 0.62f;
    for (int sx : {-1, 1}) {
        float x = static_cast<float>(sx) * lx;
        b.box({x - 0.1f, s.lights_y - 0.03f, 0.485f}, {x + 0.1f, s.lights_y + 0.03f, 0.5f}, kHead);
        b.box({x - 0.1f, s.lights_y - 0.025f, -0.5f}, {x + 0.1f, s.lights_y + 0.025f, -0.485f}, kTail);
    }
    wheels(b, s);
}

// `y` is the underside of the blade. Two struts hang 0.12 below it at 60 % of the half span; on
// the muscle car they reach down to y = 0, just inside the rear deck.
void wing(MeshBuilder& b, float z0, float z1, float y, float half) {
    b.box({-half, y, z0}, {half, y + 0.035f, z1}, kPaint);
    for (int sx : {-1, 1}) {
        float x = static_cast<float>(sx) * half * 0.6f;
        b.box({x - 0.02f, y - 0.12f, (z0 + z1) * 0.5f - 0.02f}, {x + 0.02f, y, (z0 + z1) * 0.5f + 0.02f},
              kTrim);
    }
}

// Body styles: 0 hatchback, 1 saloon, 2 coupe, 3 muscle car, 4 pick-up,
// 5 off-roader, 6 open-wheel racer, 7 dune buggy, 8 supercar.
CarBuilder build_car(int style) {
    CarBuilder b;
    // Wraps any style into 0..8, negatives included: 9 becomes 0, and -1 becomes -1 + 9 = 8. A
    // plain % would leave -1 negative and send it to the default case by accident.
    switch (((style % 9) + 9) % 9) {
        case 0:
            common(b, {{{-0.5f, -0.33f}, {0.5f, -0.33f}, {0.5f, -0.08f}, {0.3f, 0.02f}, {-0.5f, 0.05f}},
                       0.48f,
                       {{-0.47f, 0.03f}, {0.22f, 0.03f}, {0.0f, 0.42f}, {-0.45f, 0.42f}},
                       0.42f,
                       -0.45f,
                       0.0f,
                       0.42f,
                       0.17f,
                       0.32f,
                       0.07f,
                       -0.12f});
            break;
        case 1:
            common(b, {{{-0.5f, -0.32f}, {0.5f, -0.32f}, {0.5f, -0.1f}, {0.25f, -0.02f}, {-0.5f, -0.02f}},
                       0.48f,
                       {{-0.32f, -0.02f}, {0.25f, -0.02f}, {0.08f, 0.36f}, {-0.2f, 0.36f}},
                       0.42f,
                       -0.2f,
                       0.08f,
                       0.36f,
                       0.16f,
                       0.33f,
                       0.07f,
                       -0.15f});
            break;
        case 2:
            common(b, {{{-0.5f, -0.36f}, {0.5f, -0.36f}, {0.5f, -0.18f}, {0.1f, -0.05f}, {-0.5f, -0.04f}},
                       0.48f,
                       {{-0.45f, -0.05f}, {0.12f, -0.05f}, {-0.08f, 0.22f}, {-0.3f, 0.22f}},
                       0.4f,
                       -0.3f,
                       -0.08f,
                       0.22f,
                       0.16f,
                       0.33f,
                       0.07f,
                       -0.22f});
            break;
        case 3:
            common(b, {{{-0.5f, -0.3f}, {0.5f, -0.3f}, {0.5f, 0.0f}, {-0.5f, 0.02f}},
                       0.49f,
                       {{-0.3f, 0.01f}, {0.12f, 0.01f}, {0.0f, 0.33f}, {-0.22f, 0.33f}},
                       0.41f,
                       -0.22f,
                       0.0f,
                       0.33f,
                       0.18f,
                       0.31f,
                       0.08f,
                       -0.1f});
            // The scoop starts at the foot of the windscreen, z = 0.12, and its base lies slightly
            // below the sloping bonnet so that no gap shows.
            b.box({-0.12f, 0.0f, 0.12f}, {0.12f, 0.07f, 0.34f}, kTrim);  // bonnet scoop
            wing(b, -0.5f, -0.4f, 0.12f, 0.45f);
            break;
        case 4:
            common(b, {{{-0.5f, -0.28f}, {0.5f, -0.28f}, {0.5f, 0.0f}, {-0.5f, 0.0f}},
                       0.49f,
                       {{-0.06f, 0.0f}, {0.3f, 0.0f}, {0.18f, 0.42f}, {-0.06f, 0.42f}},
                       0.44f,
                       -0.06f,
                       0.18f,
                       0.42f,
                       0.2f,
                       0.3f,
                       0.09f,
                       -0.1f});
            for (int sx : {-1, 1}) {  // the load bed's walls
                float x = static_cast<float>(sx) * 0.465f;
                b.box({x - 0.025f, 0.0f, -0.5f}, {x + 0.025f, 0.13f, -0.08f}, kPaint);
            }
            b.box({-0.49f, 0.0f, -0.5f}, {0.49f, 0.13f, -0.46f}, kPaint);
            // The floor fits between the side walls (inner faces at 0.44) and the tailgate, and is
            // raised 0.01 so that it covers the painted deck at y = 0 instead of flickering
            // against it.
            b.box({-0.44f, 0.0f, -0.46f}, {0.44f, 0.01f, -0.08f}, kTrim);
            break;
        case 5:
            common(b, {{{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.02f}, {0.3f, 0.08f}, {-0.5f, 0.08f}},
                       0.49f,
                       {{-0.48f, 0.08f}, {0.25f, 0.08f}, {0.12f, 0.44f}, {-0.48f, 0.44f}},
                       0.44f,
                       -0.48f,
                       0.12f,
                       0.44f,
                       0.2f,
                       0.3f,
                       0.09f,
                       -0.05f});
            // The painted roof ends at y = 0.47 and the unit box at 0.5, which leaves the bars
            // this narrow band.
            for (float z : {-0.35f, -0.1f})  // roof rack
                b.box({-0.4f, 0.475f, z - 0.015f}, {0.4f, 0.5f, z + 0.015f}, kTrim);
            break;
        case 6: {
            // The racer bypasses common(), so it gets no glass, bumpers or lamps. Its wheels'
            // inner faces are at x = 0.32, which is why the side pods stop at 0.3.
            Style s{{{-0.5f, -0.36f}, {0.5f, -0.38f}, {0.5f, -0.3f}, {-0.1f, -0.1f}, {-0.5f, -0.14f}},
                    0.17f,
                    {},
                    0,
                    0,
                    0,
                    0,
                    0.16f,
                    0.33f,
                    0.09f,
                    -0.3f};
            b.hull_x(s.body, s.body_half, s.body_half * 0.8f, kPaint);
            b.box({-0.3f, -0.38f, -0.3f}, {0.3f, -0.2f, 0.05f}, kPaint);  // side pods
            b.sphere({0, -0.04f, -0.12f}, 0.08f, 10, 6, kHelmet);
            b.box({-0.46f, -0.46f, 0.42f}, {0.46f, -0.41f, 0.5f}, kPaint);  // front wing
            wing(b, -0.5f, -0.38f, 0.08f, 0.42f);
            wheels(b, s);
            break;
        }
        case 7: {
            // The tail of this body ends at z = -0.4, where the rear bumper and lamps of common()
            // would hang in the air behind it.
            Style s{{{-0.4f, -0.3f}, {0.45f, -0.3f}, {0.5f, -0.16f}, {-0.4f, -0.12f}},
                    0.3f,
                    {},
                    0,
                    0,
                    0,
                    0,
                    0.21f,
                    0.28f,
                    0.1f,
                    -0.2f};
            b.hull_x(s.body, s.body_half, s.body_half * 0.9f, kPaint);
            // Uprights overlap the top rails in height (0.36 to 0.38), and the cross bars reach x
            // = 0.29, the rails' outer faces, so the corners close.
            for (int sx : {-1, 1}) {  // the roll cage
                float x = static_cast<float>(sx) * 0.27f;
                for (float z : {-0.25f, 0.12f})
                    b.box({x - 0.02f, -0.13f, z - 0.02f}, {x + 0.02f, 0.38f, z + 0.02f}, kTrim);
                b.box({x - 0.02f, 0.36f, -0.25f}, {x + 0.02f, 0.4f, 0.12f}, kTrim);
            }
            b.box({-0.29f, 0.36f, -0.27f}, {0.29f, 0.4f, -0.23f}, kTrim);
            b.box({-0.29f, 0.36f, 0.1f}, {0.29f, 0.4f, 0.14f}, kTrim);
            b.box({-0.15f, -0.13f, -0.22f}, {0.15f, 0.12f, -0.1f}, kTrim);  // seat back
            wheels(b, s);
            break;
        }
        default:
            common(b, {{{-0.5f, -0.38f}, {0.5f, -0.38f}, {0.5f, -0.28f}, {-0.1f, -0.02f}, {-0.5f, -0.06f}},
                       0.5f,
                       {{-0.35f, -0.05f}, {0.2f, -0.1f}, {0.0f, 0.14f}, {-0.25f, 0.14f}},
                       0.38f,
                       -0.25f,
                       0.0f,
                       0.14f,
                       0.15f,
                       0.33f,
                       0.08f,
                       -0.3f});
            wing(b, -0.5f, -0.4f, 0.16f, 0.46f);
            // The outer faces lie at x = 0.497, still within the unit box.
            for (int sx : {-1, 1}) {  // side intakes
                float x = static_cast<float>(sx) * 0.485f;
                b.box({x - 0.012f, -0.28f, -0.3f}, {x + 0.012f, -0.14f, -0.08f}, kTrim);
            }
            break;
    }
    return b;
}

}  // namespace

// take() is called on an rvalue because the builder is finished with; its wheel record goes with
// it, so the mesh has no wheels in it.
MeshData build_car_mesh(int style) { return std::move(build_car(style)).take(); }

// Runs the whole build, body included, to read the hubs, so a call costs as much as making the
// mesh.
CarWheels car_wheels(int style) { return build_car(style).wheels; }

}  // namespace bl
