#include "app/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "platform/render/textures.h"

namespace desktop {

namespace {
// Everything that can be is lit and fogged per vertex. On a software
// rasteriser arithmetic per pixel is cheap and a filtered texture fetch is
// dear (about three times a plain pixel's cost): the road's markings, the
// grass, the water's ripples, the hazard stripes and the soft shadows are
// worked out per pixel, the sky is coloured per vertex, and the few textures
// that stay (the cloud sea, the clouds, the banner) are read once a pixel.
const char* kCommonVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 7) in float a_glow;
layout(location = 3) in vec4 i_pos;
layout(location = 4) in vec4 i_rot;
layout(location = 5) in vec4 i_scale;
layout(location = 6) in vec4 i_color;
layout(location = 8) in vec4 i_extra;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_time;
vec3 qrot(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
float fog_of(vec3 world) {
    vec3 d = world - u_eye;
    return exp2(-dot(d, d) * u_fog_density * u_fog_density);
}
vec3 ambient_of(vec3 n) { return mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5); }
)";

const char* kCommonFs = R"(
uniform vec3 u_sun_color;
uniform vec3 u_fog_color;
uniform float u_time;
out vec4 o_color;
)";

// Painted shapes: cars, wheels, props, and what is lit from within. One
// program for them all (each program a software rasteriser compiles costs
// memory), its way chosen by `u_mode`: 0 painted, 1 painted with warning
// stripes across the painted parts, in the shape's own frame so that they
// move with it, 2 lit from within, 3 the glow round a gate (its own shape
// again, a little larger and fainter towards its rim, its light added to
// what is behind it). PRINTED builds the finish banner's own program, which
// prints the banner texture on the parts marked for it.
const char* kSolidVs = R"(
uniform int u_mode;
out vec3 v_base;
out vec3 v_light;
out float v_fog;
out float v_alpha;
out vec3 v_local;
out float v_stripes;
#ifdef PRINTED
out vec2 v_uv;
out float v_printed;
#endif
void main() {
    vec3 local = a_pos * i_scale.xyz * (u_mode == 3 ? 1.1 : 1.0);
    vec3 world = i_pos.xyz + qrot(i_rot, local);
    vec3 n = normalize(qrot(i_rot, a_normal / max(i_scale.xyz, vec3(0.001))));
    vec3 base = mix(a_color.rgb, i_color.rgb, a_color.a);
    vec3 light = ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0);
    // A glint of the sun on paint.
    vec3 h = normalize(normalize(u_eye - world) + u_sun_dir);
    vec3 spec = vec3(pow(max(dot(n, h), 0.0), 24.0) * 0.4 * a_color.a);
    if (a_glow > 0.5 && a_glow < 1.5) {  // lamps
        light = vec3(1.25);
        spec = vec3(0.0);
    } else if (a_glow > 1.5 && a_glow < 2.5 && i_extra.x > 0.5) {  // brake lamps, braking
        base = vec3(1.0, 0.16, 0.1);
        light = vec3(1.7);
        spec = vec3(0.25, 0.05, 0.0);
    } else if (a_glow > 2.5 && a_glow < 3.5) {
        light = vec3(1.3);
    }
    float fog = fog_of(world);
    v_alpha = i_color.a;
    if (u_mode == 2) {
        base = i_color.rgb * (1.25 + 0.2 * sin(u_time * 5.0)) + vec3(0.12);
        light = vec3(1.0);
        spec = vec3(0.0);
    } else if (u_mode == 3) {
        float facing = abs(dot(n, normalize(u_eye - world)));
        base = i_color.rgb * (0.3 + 0.1 * sin(u_time * 5.0)) * facing * fog;
        light = vec3(1.0);
        spec = vec3(0.0);
        fog = 1.0;
        v_alpha = 1.0;
    }
    v_base = base;
    v_light = light + spec;
    v_fog = fog;
    v_local = local;
    v_stripes = u_mode == 1 ? a_color.a : 0.0;
#ifdef PRINTED
    bool cloth = a_glow > 3.5 && abs(a_normal.z) > 0.5;
    float u = (a_pos.x + 0.45) / 0.95;
    v_uv = vec2(a_normal.z > 0.0 ? 1.0 - u : u, (0.46 - a_pos.y) / 0.24);
    v_printed = cloth ? 1.0 : 0.0;
#endif
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kSolidFs = R"(
in vec3 v_base;
in vec3 v_light;
in float v_fog;
in float v_alpha;
in vec3 v_local;
in float v_stripes;
#ifdef PRINTED
uniform sampler2D u_tex;
in vec2 v_uv;
in float v_printed;
#endif
void main() {
#ifdef PRINTED
    vec3 c = mix(v_base, texture(u_tex, v_uv).rgb, v_printed);
    o_color = vec4(mix(u_fog_color, c * mix(v_light, vec3(1.1), 0.5 * v_printed), v_fog), 1.0);
#else
    float s = step(0.5, fract((v_local.x + v_local.y + v_local.z) * 1.4)) * v_stripes;
    vec3 c = mix(v_base, vec3(0.07, 0.07, 0.08), s);
    o_color = vec4(mix(u_fog_color, c * v_light, v_fog), v_alpha);
#endif
}
)";

// Road pieces, worked out per pixel rather than read from a texture (a
// filtered fetch at the road's glancing angle costs more than all of this):
// asphalt with a fine grain near the eye and darker wheel tracks, red and
// white kerbs, solid edge lines and a dashed centre line, their long edges
// softened over a pixel; the markings carry on from piece to piece (the
// metres before it) and the ends are cut along the bend. Plain sides, with
// a warning band on a raised road.
const char* kRoadVs = R"(
flat out vec4 v_geom;  // half the length, tangent of half the mitre, metres before, width
flat out vec3 v_tint;
flat out float v_bridge;
out vec2 v_local;      // metres across and along from the middle
out vec3 v_light;
out float v_fog;
out float v_side;
out float v_depth;     // metres below the surface
out float v_grain;     // how much grain shows: none where it would be finer than a pixel
void main() {
    vec3 local = a_pos * i_scale.xyz;
    local.z -= 2.0 * a_pos.z * local.x * i_extra.x;
    vec3 world = i_pos.xyz + qrot(i_rot, local);
    vec3 n = qrot(i_rot, a_normal);
    v_light = ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0);
    v_geom = vec4(0.5 * i_scale.z, i_extra.x, i_extra.y, i_scale.x);
    float grey = dot(i_color.rgb, vec3(0.333));
    v_tint = vec3(0.36) + (i_color.rgb - vec3(grey)) * 0.18;
    v_bridge = i_extra.z;
    v_local = local.xz;
    v_side = a_normal.y > 0.5 ? 0.0 : 1.0;
    v_depth = 0.5 * i_scale.y - local.y;
    v_grain = 0.09 * clamp(1.6 - length(world - u_eye) / 18.0, 0.0, 1.0);
    v_fog = fog_of(world);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kRoadFs = R"(
flat in vec4 v_geom;
flat in vec3 v_tint;
flat in float v_bridge;
in vec2 v_local;
in vec3 v_light;
in float v_fog;
in float v_side;
in float v_depth;
in float v_grain;
// How much of a pixel lies within `r` of 0 along `t`, which changes by `w` a pixel.
float band(float t, float r, float w) { return clamp((r - abs(t)) / w + 0.5, 0.0, 1.0); }
void main() {
    float half_len = max(v_geom.x - v_local.x * v_geom.y, 0.01);
    float along = v_geom.z + (v_local.y / half_len + 1.0) * v_geom.x;
    float in_m = 0.5 * v_geom.w - abs(v_local.x);  // metres in from the nearer edge
    float w = fwidth(in_m) + 0.002;
    uvec2 cell = uvec2(ivec2(floor(v_local * 48.0)) + 4096);
    uint h = cell.x * 0x8da6b343u ^ cell.y * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    float grain = float((h >> 16) & 255u) / 255.0 - 0.5;
    float track = max(0.0, 1.0 - abs(abs(v_local.x) / v_geom.w - 0.25) * 14.0);
    vec3 c = v_tint * (1.0 - 0.1 * track) + vec3(grain * v_grain);
    float red = step(0.5, fract(along * 0.5));
    vec3 kerb = mix(vec3(0.93, 0.93, 0.92), vec3(0.84, 0.12, 0.1), red) * (0.95 + grain * 0.5 * v_grain);
    c = mix(c, vec3(0.88), band(in_m - 0.92, 0.12, w));
    float dash = step(fract(along * 0.125), 0.5);
    c = mix(c, vec3(0.9, 0.9, 0.78), band(v_local.x, 0.11, fwidth(v_local.x) + 0.002) * dash);
    c = mix(c, kerb, clamp((0.62 - in_m) / w + 0.5, 0.0, 1.0));
    if (v_side > 0.5) {
        float stripe = step(0.5, fract((along + v_depth) * 0.7));
        vec3 stripes = mix(vec3(0.96, 0.74, 0.08), vec3(0.09), stripe);
        vec3 side = v_bridge > 0.5 ? vec3(0.6, 0.6, 0.58) : vec3(0.3, 0.3, 0.31);
        c = mix(side, stripes, step(v_depth, 0.3) * v_bridge);
    }
    o_color = vec4(mix(u_fog_color, c * v_light, v_fog), 1.0);
}
)";

// Tiles of ground and of a drop's cloud sea, one source for both built
// twice (a software rasteriser runs both sides of a branch, and the grass
// would pay for the cloud's texture read). The ground (GROUND): grass,
// blades of a few centimetres over broad patches of tint that change slowly
// across the world, lit and fogged as the world is. The drop: a sea of cloud
// far below, drifting, over `u_under` where the cloud is thin, in a haze of its own.
const char* kTileVs = R"(
uniform vec3 u_tile;  // texture repeats a metre; drift of the texture, u and v a second
out vec2 v_uv;
out vec3 v_tint;
out float v_fog;
#ifdef GROUND
out float v_grain;  // how much the blades show: none where they would be finer than a pixel
#endif
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    v_uv = world.xz * u_tile.x + u_tile.yz * u_time;
#ifdef GROUND
    vec3 n = qrot(i_rot, a_normal);
    vec2 q = world.xz * 0.021;
    float h = 0.5 + 0.25 * (sin(q.x * 1.7 + sin(q.y * 1.3)) + sin(q.y * 2.1 + q.x * 0.7));
    v_tint = i_color.rgb * mix(vec3(0.67, 0.81, 0.56), vec3(0.92, 0.95, 0.53), h) *
             (ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0));
    v_fog = fog_of(world);
    v_grain = 0.2 * clamp(1.5 - length(world - u_eye) / 30.0, 0.0, 1.0);
#else
    vec3 d = world - u_eye;
    v_tint = vec3(0.93, 0.95, 1.0);
    v_fog = exp2(-dot(d, d) * 0.0001);
#endif
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kTileFs = R"(
in vec2 v_uv;
in vec3 v_tint;
in float v_fog;
#ifdef GROUND
in float v_grain;
#else
uniform sampler2D u_tex;
uniform vec3 u_under;
#endif
void main() {
#ifdef GROUND
    // Grass worked out here rather than read: blades a few centimetres
    // across, fading into the broad tint with distance.
    uvec2 cell = uvec2(ivec2(floor(v_uv * 128.0)) + 65536);
    uint h = cell.x * 0x8da6b343u ^ cell.y * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    float blade = float((h >> 16) & 255u) / 255.0 - 0.5;
    float tuft = float((h >> 8) & 255u) / 255.0 - 0.5;
    vec3 c = v_tint * (1.0 + (blade + 0.5 * tuft) * v_grain);
#else
    vec4 t = texture(u_tex, v_uv);
    vec3 c = mix(u_under, t.rgb * v_tint, t.a);
#endif
    o_color = vec4(mix(u_fog_color, c, v_fog), 1.0);
}
)";

// Water: three sets of ripples, plane waves whose phases the vertices carry
// (a phase is linear across a flat tile), over a deep colour, the sky in it
// at a glancing look; see-through where it is looked into.
const char* kWaterVs = R"(
out vec3 v_phase;
out vec4 v_color;
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    vec2 p = world.xz;
    v_phase = vec3(dot(p, vec2(1.9, 0.7)) + u_time * 1.7, dot(p, vec2(-0.6, 2.3)) - u_time * 1.3,
                   dot(p, vec2(4.1, -3.3)) + u_time * 2.9);
    vec3 view = normalize(u_eye - world);
    float fresnel = pow(1.0 - max(view.y, 0.0), 3.0);
    float fog = fog_of(world);
    vec3 deep = i_color.rgb * vec3(0.45, 0.62, 0.8);
    v_color = vec4(mix(u_fog_color, mix(deep, u_fog_color * 1.05, fresnel * 0.7), fog),
                   mix(i_color.a, 1.0, fresnel * 0.6));
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kWaterFs = R"(
in vec3 v_phase;
in vec4 v_color;
void main() {
    float w = 0.5 + 0.3 * sin(v_phase.x) * sin(v_phase.y) + 0.2 * sin(v_phase.z);
    vec3 c = v_color.rgb * (0.8 + 0.45 * w) + vec3(max(w - 0.82, 0.0) * 2.2);
    o_color = vec4(c, v_color.a);
}
)";

// A soft shadow: a patch on a surface, darkest in its middle and fading to
// its rim, clipped to the surface's width; it darkens what is drawn there.
const char* kBlobVs = R"(
out vec2 v_at;
out float v_clip;
out float v_dark;
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    v_at = a_pos.xz * 2.0;
    v_clip = i_extra.w - abs(dot(world.xz, i_extra.xy) - i_extra.z);
    v_dark = i_color.a * fog_of(world);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kBlobFs = R"(
in vec2 v_at;
in float v_clip;
in float v_dark;
void main() {
    vec2 q = clamp((abs(v_at) - 0.55) / 0.45, 0.0, 1.0);
    float a = (1.0 - q.x * q.x) * (1.0 - q.y * q.y);
    o_color = vec4(0.0, 0.0, 0.0, v_dark * a * step(0.0, v_clip));
}
)";

// The sky and the mountains round its horizon, one program for both, at
// the far plane and coloured per vertex. The sky (`u_mode` 0) is a sphere of
// directions round the eye, from the zenith's blue to the haze at the
// horizon and, below it, to `u_ground`, brighter towards the sun. The
// mountains (`u_mode` 1) are directions too, a little in front of the sky,
// a little lighter on the side away from the sun.
const char* kSkyVs = R"(#version 330 core
layout(location = 0) in vec3 a_dir;
layout(location = 2) in vec4 a_color;
uniform mat4 u_rot_proj;
uniform int u_mode;
uniform vec3 u_sun;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_color;
out vec3 v_color;
void main() {
    float depth = 0.99999;
    if (u_mode == 1) {
        float light = 0.86 + 0.18 * max(dot(normalize(vec3(a_dir.x, 0.0, a_dir.z)), -u_sun), 0.0);
        v_color = a_color.rgb * light;
        depth = 0.999985;
    } else {
        vec3 d = normalize(a_dir);
        vec3 c = d.y > 0.0 ? mix(u_horizon, u_zenith, pow(d.y, 0.6))
                           : mix(u_horizon, u_ground, pow(min(-d.y * 5.0, 1.0), 0.6));
        float s = max(dot(d, u_sun), 0.0);
        v_color = c + u_sun_color * (pow(s, 8.0) * 0.22);
    }
    vec4 p = u_rot_proj * vec4(a_dir, 0.0);
    gl_Position = vec4(p.xy, p.w * depth, p.w);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// What hangs in the sky, one sprite each facing the eye at its direction
// (its azimuth drifting with time), a picture from the atlas: the sun's disc
// and the clouds, lit a little more on the sun's side and hazier low down.
const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec4 i_at;    // azimuth, elevation (radians), half width, half height (tangents)
layout(location = 1) in vec4 i_look;  // its corner in the atlas (u, v), brightness, drift (radians a second)
layout(location = 2) in vec4 i_cell;  // its size in the atlas (u, v), how much the sun lights it
uniform mat4 u_rot_proj;
uniform vec3 u_sun;
uniform float u_time;
out vec2 v_uv;
out vec3 v_tint;
out float v_haze;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    float az = i_at.x + u_time * i_look.w;
    vec3 d = vec3(cos(i_at.y) * cos(az), sin(i_at.y), cos(i_at.y) * sin(az));
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), d));
    vec3 up = cross(d, right);
    vec3 dir = d + right * (c.x * i_at.z) + up * (c.y * i_at.w);
    v_uv = i_look.xy + vec2(c.x * 0.5 + 0.5, 0.5 - c.y * 0.5) * i_cell.xy;
    float lit = 1.0 + i_cell.z * (max(dot(d, u_sun), 0.0) - 0.5);
    v_tint = vec3(i_look.z * lit);
    v_haze = clamp(normalize(dir).y * 5.0, 0.0, 1.0);
    vec4 p = u_rot_proj * vec4(dir, 0.0);
    gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
}
)";

const char* kSpriteFs = R"(#version 330 core
uniform sampler2D u_tex;
uniform vec3 u_horizon;
in vec2 v_uv;
in vec3 v_tint;
in float v_haze;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    o_color = vec4(mix(u_horizon, t.rgb * v_tint, v_haze), t.a * (0.35 + 0.65 * v_haze));
}
)";

// Particles: camera-facing squares, round and soft.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec4 i_pos_size;
layout(location = 1) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
out vec2 v_at;
out vec4 v_color;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    v_at = c;
    v_color = i_color;
    vec3 world = i_pos_size.xyz + (c.x * u_cam_right + c.y * u_cam_up) * (0.5 * i_pos_size.w);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kParticleFs = R"(#version 330 core
in vec2 v_at;
in vec4 v_color;
out vec4 o_color;
void main() {
    float a = clamp(1.0 - dot(v_at, v_at), 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// LOW's world, drawn small, to the window: each pixel the nearest of the
// small picture's. A rectangle lined up with the window, read straight from
// an unfiltered texture of the window's own byte order, is the cheapest way a
// software rasteriser has to stretch a picture (a blit that filters costs it
// as much as drawing the world again, and a fetch by pixel a third more than this).
const char* kUpscaleVs = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kUpscaleFs = R"(#version 330 core
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv); }
)";

constexpr int kSkySlices = 48;
constexpr float kSkyRings[] = {-90, -30, -10, -4, 0, 2, 5, 10, 18, 30, 48, 70, 90};

/// The sky sphere's indices below its ring at 10 degrees under the horizon
/// (they come first).
GLsizei sky_below_indices() { return 2 * kSkySlices * 6; }

/// A sphere of unit directions, rings packed near the horizon where the colour changes most.
void sky_sphere(std::vector<bl::Vec3>& verts, std::vector<std::uint16_t>& idx) {
    constexpr int kSlices = kSkySlices;
    constexpr int kRingCount = static_cast<int>(sizeof kSkyRings / sizeof kSkyRings[0]);
    for (const float ring : kSkyRings) {
        const float el = ring * std::numbers::pi_v<float> / 180.0f;
        for (int s = 0; s <= kSlices; ++s) {
            const float az = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSlices;
            verts.push_back({std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)});
        }
    }
    for (int r = 0; r + 1 < kRingCount; ++r)
        for (int s = 0; s < kSlices; ++s) {
            auto at = [&](int rr, int ss) { return static_cast<std::uint16_t>(rr * (kSlices + 1) + ss); };
            idx.insert(idx.end(),
                       {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
}

// The look of the world: a warm sun high behind the usual camera, a soft blue
// sky, a haze that melts distant shapes into the horizon.
constexpr bl::Vec3 kSunDir{0.42f, 0.78f, -0.46f};
constexpr float kSunColor[3] = {0.78f, 0.72f, 0.62f};
constexpr float kSkyAmbient[3] = {0.50f, 0.56f, 0.66f};
constexpr float kGroundAmbient[3] = {0.36f, 0.33f, 0.30f};
constexpr float kZenith[3] = {0.22f, 0.43f, 0.80f};
constexpr float kHorizon[3] = {0.74f, 0.83f, 0.93f};
constexpr float kLand[3] = {0.5f, 0.58f, 0.52f};      // under the horizon: land in the haze
constexpr float kCloudSea[3] = {0.78f, 0.82f, 0.9f};  // under the horizon over a drop
constexpr float kFogDensity = 1.0f / 330.0f;
constexpr float kFar = 900;
constexpr float kNear = 0.15f;
constexpr float kMaxDistance = 700;  // beyond this the fog has hidden everything
constexpr float kShadowRadius = 20;  // metres round the camera's subject
constexpr GLsizei kInstanceStride = sizeof(bl::DrawInstance);
constexpr GLsizei kParticleStride = 8 * sizeof(float);
constexpr GLsizei kSpriteStride = 12 * sizeof(float);

/// How a texture is read: `crisp` takes the nearest texel of the nearest
/// level (half the cost of filtering, fine for grain that is seen at about a
/// texel a pixel); `smooth` filters within a level; `plain` filters with no
/// levels, for what is never seen much smaller than it is.
enum class Filter { crisp, smooth, plain };

GlTexture make_image_texture(const bl::ImageData& img, bool repeat_u, bool repeat_v, Filter filter) {
    GlTexture t = make_texture();
    glBindTexture(GL_TEXTURE_2D, t.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    if (filter != Filter::plain) {
        // The smaller levels made here: the driver's own way draws them with
        // shaders it compiles for the purpose, which costs memory for good.
        bl::ImageData level = img;
        GLint n = 0;
        while (level.width > 1 || level.height > 1) {
            level = bl::textures::half_size(level);
            glTexImage2D(GL_TEXTURE_2D, ++n, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, level.rgba.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    filter == Filter::crisp    ? GL_NEAREST_MIPMAP_NEAREST
                    : filter == Filter::smooth ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == Filter::crisp ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_u ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_v ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

/// What hangs in the sky, each as its sprite's attributes (see kSpriteVs):
/// the sun's disc first, then the clouds round the sky over it.
std::vector<float> sky_sprites(bl::Vec3 sun) {
    std::vector<float> out;
    const bl::Vec3 d = sun.normalized();
    out.insert(out.end(),
               {std::atan2(d.z, d.x), std::asin(d.y), 0.09f, 0.09f, 0, 0.5f, 1, 0, 0.5f, 0.5f, 0, 0});
    constexpr int kClouds = 16;
    std::uint32_t seed = 0x2545f491u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed & 0xffffff) / static_cast<float>(0x1000000);
    };
    for (int i = 0; i < kClouds; ++i) {
        const float az =
            (static_cast<float>(i) + 0.2f + 0.6f * next()) * (2 * std::numbers::pi_v<float>) / kClouds;
        const float el = (4.0f + 20.0f * next() * next()) * std::numbers::pi_v<float> / 180.0f;
        const float w = 0.16f + 0.2f * next();
        const float h = w * (0.34f + 0.16f * next());
        const int puff = i % 4, column = puff % 2, row = puff / 2;  // its picture in the atlas
        out.insert(out.end(),
                   {az, el, w, h, 0.5f * static_cast<float>(column), 0.25f * static_cast<float>(row),
                    0.93f + 0.09f * next(), 0.0025f, 0.5f, 0.25f, 0.2f, 0});
    }
    return out;
}

}  // namespace

std::unique_ptr<SceneRenderer> SceneRenderer::create(std::string& why) {
    auto r = std::make_unique<SceneRenderer>(Key{});
    if (!r->init(why)) return nullptr;
    return r;
}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::build(Program& p, const char* defines, const char* vs, const char* fs, std::string& why) {
    const std::string head = std::string("#version 330 core\n") + defines + "\n";
    const bool world = vs != kSkyVs && vs != kSpriteVs && vs != kParticleVs && vs != kUpscaleVs;
    const std::string v = world ? head + kCommonVs + vs : vs;
    const std::string f = world ? head + kCommonFs + fs : fs;
    p.gl = build_program(v.c_str(), f.c_str(), why);
    if (!p.gl) return false;
    auto loc = [&](const char* n) { return glGetUniformLocation(p.gl.get(), n); };
    Uniforms& u = p.u;
    u.view_proj = loc("u_view_proj");
    u.eye = loc("u_eye");
    u.sun_dir = loc("u_sun_dir");
    u.sun_color = loc("u_sun_color");
    u.sky_ambient = loc("u_sky_ambient");
    u.ground_ambient = loc("u_ground_ambient");
    u.fog_color = loc("u_fog_color");
    u.fog_density = loc("u_fog_density");
    u.time = loc("u_time");
    u.tex = loc("u_tex");
    u.cam_right = loc("u_cam_right");
    u.cam_up = loc("u_cam_up");
    u.rot_proj = loc("u_rot_proj");
    u.sun = loc("u_sun");
    u.horizon = loc("u_horizon");
    u.mode = loc("u_mode");
    u.tile = loc("u_tile");
    u.under = loc("u_under");
    u.zenith = loc("u_zenith");
    u.ground = loc("u_ground");
    glUseProgram(p.gl.get());
    if (u.tex >= 0) glUniform1i(u.tex, 0);
    glUseProgram(0);
    return true;
}

bool SceneRenderer::init(std::string& why) {
    struct Spec {
        Program* p;
        std::string defines;
        const char* vs;
        const char* fs;
    };
    const Spec specs[] = {
        {&solid_, "", kSolidVs, kSolidFs},       {&printed_, "#define PRINTED 1", kSolidVs, kSolidFs},
        {&road_, "", kRoadVs, kRoadFs},          {&ground_, "#define GROUND 1", kTileVs, kTileFs},
        {&cloud_sea_, "", kTileVs, kTileFs},     {&water_, "", kWaterVs, kWaterFs},
        {&blob_, "", kBlobVs, kBlobFs},          {&sky_, "", kSkyVs, kSkyFs},
        {&sprite_, "", kSpriteVs, kSpriteFs},    {&particle_, "", kParticleVs, kParticleFs},
        {&upscale_, "", kUpscaleVs, kUpscaleFs},
    };
    for (const Spec& s : specs)
        if (!build(*s.p, s.defines.c_str(), s.vs, s.fs, why)) return false;

    // Every mesh in one vertex and one index buffer.
    std::vector<bl::MeshVertex> verts;
    std::vector<std::uint16_t> idx;
    for (int id = 0; id < bl::mesh_id::count; ++id) {
        bl::MeshData m = bl::build_shape_mesh(id);
        MeshRange& r = meshes_[static_cast<std::size_t>(id)];
        r.base_vertex = static_cast<GLint>(verts.size());
        r.first_index = idx.size();
        r.index_count = static_cast<GLsizei>(m.indices.size());
        verts.insert(verts.end(), m.vertices.begin(), m.vertices.end());
        idx.insert(idx.end(), m.indices.begin(), m.indices.end());
    }
    vao_ = make_vertex_array();
    vertices_ = make_buffer();
    indices_ = make_buffer();
    instances_ = make_buffer();
    glBindVertexArray(vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(bl::MeshVertex)),
                 verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint16_t)),
                 idx.data(), GL_STATIC_DRAW);
    const GLsizei vs = sizeof(bl::MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, r)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 1, GL_UNSIGNED_BYTE, GL_FALSE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, glow)));
    glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
    instance_capacity_ = 2048;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_ * sizeof(bl::DrawInstance)),
                 nullptr, GL_STREAM_DRAW);
    for (GLuint a : {3u, 4u, 5u, 6u, 8u}) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    point_instances(0);
    glBindVertexArray(0);
    upload_.reserve(instance_capacity_);

    std::vector<bl::Vec3> sky_verts;
    std::vector<std::uint16_t> sky_idx;
    sky_sphere(sky_verts, sky_idx);
    sky_index_count_ = static_cast<GLsizei>(sky_idx.size());
    sky_below_count_ = sky_below_indices();
    sky_vao_ = make_vertex_array();
    sky_vertices_ = make_buffer();
    sky_indices_ = make_buffer();
    glBindVertexArray(sky_vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, sky_vertices_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_verts.size() * sizeof(bl::Vec3)),
                 sky_verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sky_indices_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_idx.size() * sizeof(std::uint16_t)),
                 sky_idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(bl::Vec3), nullptr);

    // The mountains: drawn in index order, the far range first.
    const bl::PartColor haze{static_cast<std::uint8_t>(kHorizon[0] * 255),
                             static_cast<std::uint8_t>(kHorizon[1] * 255),
                             static_cast<std::uint8_t>(kHorizon[2] * 255), 0};
    bl::MeshData hills = bl::horizon_mesh(haze);
    std::vector<bl::MeshVertex> flat;
    flat.reserve(hills.indices.size());
    for (std::uint16_t i : hills.indices) flat.push_back(hills.vertices[i]);
    horizon_count_ = static_cast<GLsizei>(flat.size());
    horizon_vao_ = make_vertex_array();
    horizon_vertices_ = make_buffer();
    glBindVertexArray(horizon_vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, horizon_vertices_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flat.size() * sizeof(bl::MeshVertex)), flat.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, px)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, vs,
                          reinterpret_cast<void*>(offsetof(bl::MeshVertex, r)));

    empty_vao_ = make_vertex_array();
    particle_vao_ = make_vertex_array();
    particle_buffer_ = make_buffer();
    particle_capacity_ = 512;
    glBindVertexArray(particle_vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particle_capacity_ * kParticleStride), nullptr,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kParticleStride, nullptr);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(1, 1);
    glBindVertexArray(0);
    particle_upload_.reserve(particle_capacity_ * 8);

    // The sun and the clouds: one instanced draw of four-vertex sprites.
    const std::vector<float> sprites = sky_sprites(kSunDir);
    sprite_count_ = static_cast<GLsizei>(sprites.size() / 12);
    sprite_vao_ = make_vertex_array();
    sprite_buffer_ = make_buffer();
    glBindVertexArray(sprite_vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, sprite_buffer_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprites.size() * sizeof(float)), sprites.data(),
                 GL_STATIC_DRAW);
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, kSpriteStride,
                              reinterpret_cast<void*>(a * 4 * sizeof(float)));
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);

    // The textures, made here so that no frame waits for one.
    cloud_tex_ = make_image_texture(bl::textures::clouds(), true, true, Filter::crisp);
    sprite_tex_ = make_image_texture(bl::textures::sky_sprites(), false, false, Filter::plain);
    banner_tex_ = make_image_texture(bl::textures::banner(), false, false, Filter::smooth);
    return true;
}

void SceneRenderer::point_instances(std::size_t first_instance) {
    // Attributes of one instance: pos, rot, scale, color, extra, four floats each.
    const std::size_t base = first_instance * sizeof(bl::DrawInstance);
    const GLuint slots[5] = {3, 4, 5, 6, 8};
    for (GLuint a = 0; a < 5; ++a)
        glVertexAttribPointer(slots[a], 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
}

void SceneRenderer::draw_mesh(int mesh, Range r) {
    if (r.count <= 0) return;
    const MeshRange& m = meshes_[static_cast<std::size_t>(mesh)];
    point_instances(r.first);
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, m.index_count, GL_UNSIGNED_SHORT,
                                      reinterpret_cast<void*>(m.first_index * sizeof(std::uint16_t)), r.count,
                                      m.base_vertex);
    ++stats_.draw_calls;
}

SceneRenderer::Range SceneRenderer::append(const std::vector<bl::DrawInstance>& v) {
    Range r{upload_.size(), static_cast<GLsizei>(v.size())};
    upload_.insert(upload_.end(), v.begin(), v.end());
    return r;
}

void SceneRenderer::use(const Program& p) {
    glUseProgram(p.gl.get());
    const Uniforms& u = p.u;
    const bl::Vec3 sun = kSunDir.normalized();
    if (u.view_proj >= 0) glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, view_proj_.m.data());
    if (u.eye >= 0) glUniform3f(u.eye, camera_.eye.x, camera_.eye.y, camera_.eye.z);
    if (u.sun_dir >= 0) glUniform3f(u.sun_dir, sun.x, sun.y, sun.z);
    if (u.sun_color >= 0) glUniform3fv(u.sun_color, 1, kSunColor);
    if (u.sky_ambient >= 0) glUniform3fv(u.sky_ambient, 1, kSkyAmbient);
    if (u.ground_ambient >= 0) glUniform3fv(u.ground_ambient, 1, kGroundAmbient);
    if (u.fog_color >= 0) glUniform3fv(u.fog_color, 1, kHorizon);
    if (u.fog_density >= 0) glUniform1f(u.fog_density, quality_.fog ? kFogDensity : 0.0f);
    if (u.time >= 0) glUniform1f(u.time, time_);
}

void SceneRenderer::upload() {
    glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
    if (upload_.size() > instance_capacity_)
        while (instance_capacity_ < upload_.size()) instance_capacity_ *= 2;
    // Orphan last frame's storage so that the driver never waits on it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_ * sizeof(bl::DrawInstance)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(upload_.size() * sizeof(bl::DrawInstance)),
                    upload_.data());
}

void SceneRenderer::ensure_targets(int w, int h, bool scaled) {
    if (!scaled) {
        scaled_fbo_.reset();
        scaled_color_.reset();
        scaled_depth_.reset();
        scaled_w_ = scaled_h_ = 0;
        return;
    }
    if (scaled_fbo_ && scaled_w_ == w && scaled_h_ == h) return;
    scaled_color_ = make_texture();
    glBindTexture(GL_TEXTURE_2D, scaled_color_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    scaled_depth_ = GlRenderbuffer(rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    scaled_fbo_ = GlFramebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_color_.get(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Drawn at full size instead: the picture is right, only dearer.
        scaled_fbo_.reset();
        scaled_color_.reset();
        scaled_depth_.reset();
    }
    scaled_w_ = w;
    scaled_h_ = h;
}

void SceneRenderer::draw_particles(const bl::ParticlePool& pool) {
    const auto& live = pool.live();
    if (live.empty()) return;
    // Alpha-blended specks first (dust, drops), then the ones that add light.
    particle_upload_.clear();
    std::size_t additive_first = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) additive_first = particle_upload_.size() / 8;
        for (const bl::Particle& p : live) {
            if (p.additive != (pass == 1)) continue;
            const float fade = std::clamp(1.0f - p.age / p.life, 0.0f, 1.0f);
            particle_upload_.insert(particle_upload_.end(),
                                    {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                                     p.color.b, p.color.a * fade});
        }
    }
    const std::size_t n = particle_upload_.size() / 8;
    stats_.particles = n;
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_.get());
    if (n > particle_capacity_)
        while (particle_capacity_ < n) particle_capacity_ *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particle_capacity_ * kParticleStride), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particle_upload_.size() * sizeof(float)),
                    particle_upload_.data());
    use(particle_);
    const bl::Vec3 right = camera_.rot.rotate(bl::Vec3::right()), up = camera_.rot.rotate(bl::Vec3::up());
    glUniform3f(particle_.u.cam_right, right.x, right.y, right.z);
    glUniform3f(particle_.u.cam_up, up.x, up.y, up.z);
    glBindVertexArray(particle_vao_.get());
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    auto draw_range = [&](std::size_t first, std::size_t count) {
        if (count == 0) return;
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                              reinterpret_cast<void*>(first * kParticleStride));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                              reinterpret_cast<void*>(first * kParticleStride + 4 * sizeof(float)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
        ++stats_.draw_calls;
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_range(0, additive_first);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_range(additive_first, n - additive_first);
    glDisable(GL_BLEND);
}

RenderQuality::WorldSize RenderQuality::world_size(int width, int height) const {
    const int n = std::clamp(divisor, 1, 16);
    return {(std::max(width, 1) + n - 1) / n, (std::max(height, 1) + n - 1) / n};
}

void SceneRenderer::draw(const std::vector<bl::SceneObject*>& objects, const bl::ClassInfo& shape_class,
                         int width, int height, const RenderQuality& quality,
                         const bl::ParticlePool* particles, float time) {
    stats_ = {};
    if (width <= 0 || height <= 0) return;
    ++frames_;
    quality_ = quality;
    time_ = time;

    camera_ = bl::pick_camera(objects);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    proj_ = bl::Mat4::perspective(camera_.fov_y_deg, aspect, kNear, kFar);
    view_proj_ = proj_ * bl::Mat4::view(camera_.eye, camera_.rot);
    const bl::Vec3 forward = camera_.rot.rotate(bl::Vec3::forward());
    bl::CollectOptions opts;
    opts.max_distance = kMaxDistance;
    opts.ground_tile = quality.ground_tile;
    opts.shadow_radius = quality.shadows ? kShadowRadius : 0;
    opts.focus = camera_.eye + forward * 9.0f;
    opts.sun = kSunDir.normalized();
    list_.collect(objects, shape_class, view_proj_, camera_.eye, opts);
    stats_.culled = list_.culled();
    low_sky_ = !list_.voids().empty();
    ground_round_eye_ = list_.ground_round_eye();

    // One upload for the frame, in drawing order.
    upload_.clear();
    for (int m = 0; m < bl::mesh_id::count; ++m) {
        const auto i = static_cast<std::size_t>(m);
        opaque_r_[i] = append(list_.opaque(m));
        hazard_r_[i] = append(list_.hazard(m));
        glow_r_[i] = append(list_.glow(m));
    }
    roads_r_ = append(list_.roads());
    ground_r_ = append(list_.ground());
    voids_r_ = append(list_.voids());
    shadows_r_ = append(list_.shadows());
    water_r_ = append(list_.water());
    // The translucent shapes farthest first, runs of the same mesh sharing a draw.
    translucent_runs_.clear();
    for (const auto& t : list_.translucent()) {
        if (translucent_runs_.empty() || translucent_runs_.back().mesh != t.mesh)
            translucent_runs_.push_back({t.mesh, {upload_.size(), 0}});
        upload_.push_back(t.instance);
        ++translucent_runs_.back().range.count;
    }
    stats_.instances = upload_.size();
    glBindVertexArray(vao_.get());
    if (!upload_.empty()) upload();
    paint(width, height, particles);
}

void SceneRenderer::prime() {
    // One instance of no size stands for every bucket, and specks of no size
    // for the effects: every way of drawing is used once and nothing shows
    // but the sky, which the next frame covers.
    stats_ = {};
    camera_ = {};
    proj_ = view_proj_ = bl::Mat4{};
    time_ = 0;
    upload_.assign(1, bl::DrawInstance{});
    const Range one{0, 1};
    opaque_r_.fill(one);
    hazard_r_.fill(one);
    glow_r_.fill(one);
    roads_r_ = ground_r_ = voids_r_ = shadows_r_ = water_r_ = one;
    translucent_runs_.assign(1, {bl::mesh_id::Box, one});
    low_sky_ = ground_round_eye_ = false;
    bl::ParticlePool specks(2);
    bl::Burst speck;
    speck.count = 1;
    speck.size = 0;
    specks.emit(speck, {});
    speck.additive = true;
    specks.emit(speck, {});
    glBindVertexArray(vao_.get());
    upload();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = std::max(viewport[2], 2), h = std::max(viewport[3], 2);
    // LOW's world goes to a target of its own, whose formats the driver
    // builds for apart; HIGH last, which lets LOW's target go again.
    for (const RenderQuality& q : {RenderQuality::low(), RenderQuality::high()}) {
        quality_ = q;
        paint(w, h, &specks);
    }
    stats_ = {};
    primed_ = true;
}

void SceneRenderer::paint(int width, int height, const bl::ParticlePool* particles) {
    const RenderQuality& quality = quality_;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    // The world, at the quality's fraction of the window (rounded up: the
    // stretch cuts what lies past the window's right and top).
    const int n = std::clamp(quality.divisor, 1, 16);
    const auto [ww, wh] = quality.world_size(width, height);
    const bool scaled = n > 1;
    ensure_targets(ww, wh, scaled);
    const bool into_scaled = scaled && scaled_fbo_;
    const int vw = into_scaled ? ww : width, vh = into_scaled ? wh : height;
    stats_.world_width = vw;
    stats_.world_height = vh;
    glBindFramebuffer(GL_FRAMEBUFFER, into_scaled ? scaled_fbo_.get() : static_cast<GLuint>(target));
    glViewport(0, 0, vw, vh);
    // The sky covers every pixel the shapes leave, so only depth needs clearing.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // outward faces turn clockwise in this left-handed view

    glBindVertexArray(vao_.get());
    glActiveTexture(GL_TEXTURE0);
    // Near to far, roughly: what stands on the ground first, then the roads
    // nearest first, then the ground, so that the nearer hides the farther's
    // pixels before they are shaded.
    use(solid_);
    glUniform1i(solid_.u.mode, 0);
    for (int m = 0; m < bl::mesh_id::count; ++m) {
        if (m == bl::mesh_id::Flag) continue;
        draw_mesh(m, opaque_r_[static_cast<std::size_t>(m)]);
    }
    glUniform1i(solid_.u.mode, 1);
    for (int m = 0; m < bl::mesh_id::count; ++m) draw_mesh(m, hazard_r_[static_cast<std::size_t>(m)]);
    glUniform1i(solid_.u.mode, 2);
    for (int m = 0; m < bl::mesh_id::count; ++m) draw_mesh(m, glow_r_[static_cast<std::size_t>(m)]);
    if (opaque_r_[bl::mesh_id::Flag].count > 0) {
        use(printed_);
        glBindTexture(GL_TEXTURE_2D, banner_tex_.get());
        draw_mesh(bl::mesh_id::Flag, opaque_r_[bl::mesh_id::Flag]);
    }
    if (roads_r_.count > 0) {
        use(road_);
        draw_mesh(bl::mesh_id::Box, roads_r_);
    }
    if (ground_r_.count > 0) {
        use(ground_);
        glUniform3f(ground_.u.tile, 0.2f, 0, 0);
        draw_mesh(bl::mesh_id::Tile, ground_r_);
    }
    if (voids_r_.count > 0) {
        use(cloud_sea_);
        glDisable(GL_CULL_FACE);
        glUniform3f(cloud_sea_.u.tile, 0.006f, 0.004f, 0.0015f);
        glUniform3f(cloud_sea_.u.under, 0.42f, 0.5f, 0.64f);
        glBindTexture(GL_TEXTURE_2D, cloud_tex_.get());
        draw_mesh(bl::mesh_id::Tile, voids_r_);
        glEnable(GL_CULL_FACE);
    }
    if (shadows_r_.count > 0) {
        // Each darkens what it lies on; none writes depth.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        use(blob_);
        draw_mesh(bl::mesh_id::Tile, shadows_r_);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // The horizon's mountains, then the sky, the sun and the clouds in what
    // is left: all at the far plane.
    glDisable(GL_CULL_FACE);
    const bl::Vec3 sun = kSunDir.normalized();
    const bl::Mat4 rot_proj = proj_ * bl::Mat4::view({0, 0, 0}, camera_.rot);
    glUseProgram(sky_.gl.get());
    glUniformMatrix4fv(sky_.u.rot_proj, 1, GL_FALSE, rot_proj.m.data());
    glUniform3f(sky_.u.sun, sun.x, sun.y, sun.z);
    glUniform3fv(sky_.u.zenith, 1, kZenith);
    glUniform3fv(sky_.u.horizon, 1, kHorizon);
    glUniform3fv(sky_.u.ground, 1, low_sky_ ? kCloudSea : kLand);
    glUniform3fv(sky_.u.sun_color, 1, kSunColor);
    if (!low_sky_) {
        glUniform1i(sky_.u.mode, 1);
        glBindVertexArray(horizon_vao_.get());
        glDrawArrays(GL_TRIANGLES, 0, horizon_count_);
        ++stats_.draw_calls;
    }
    glDepthMask(GL_FALSE);
    glUniform1i(sky_.u.mode, 0);
    glBindVertexArray(sky_vao_.get());
    // Over ground that reaches far round the eye, the sky below 10 degrees
    // under the horizon is all hidden: left out, its pixels are not even tested.
    const GLsizei skip = ground_round_eye_ ? sky_below_count_ : 0;
    glDrawElements(GL_TRIANGLES, sky_index_count_ - skip, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<std::size_t>(skip) * sizeof(std::uint16_t)));
    ++stats_.draw_calls;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(sprite_.gl.get());
    glUniformMatrix4fv(sprite_.u.rot_proj, 1, GL_FALSE, rot_proj.m.data());
    glUniform3f(sprite_.u.sun, sun.x, sun.y, sun.z);
    glUniform3fv(sprite_.u.horizon, 1, kHorizon);
    glUniform1f(sprite_.u.time, time_);
    glBindTexture(GL_TEXTURE_2D, sprite_tex_.get());
    glBindVertexArray(sprite_vao_.get());
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, sprite_count_);
    ++stats_.draw_calls;

    // See-through things over the rest: water, then the other translucent
    // shapes farthest first, then the gates' glow and the effects.
    glBindVertexArray(vao_.get());
    if (water_r_.count > 0) {
        use(water_);
        draw_mesh(bl::mesh_id::Tile, water_r_);
    }
    if (!translucent_runs_.empty()) {
        glEnable(GL_CULL_FACE);
        use(solid_);
        glUniform1i(solid_.u.mode, 0);
        for (const MeshRun& run : translucent_runs_) draw_mesh(run.mesh, run.range);
        glDisable(GL_CULL_FACE);
    }
    bool halos = false;
    for (const Range& r : glow_r_) halos = halos || r.count > 0;
    if (halos) {
        glBlendFunc(GL_ONE, GL_ONE);
        use(solid_);
        glUniform1i(solid_.u.mode, 3);
        for (int m = 0; m < bl::mesh_id::count; ++m) draw_mesh(m, glow_r_[static_cast<std::size_t>(m)]);
    }
    glDisable(GL_BLEND);
    if (quality.particles && particles) draw_particles(*particles);

    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    if (into_scaled) {
        // Stretched to the window; the UI is drawn over it at full size.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        glViewport(0, 0, ww * n, wh * n);
        glUseProgram(upscale_.gl.get());
        glBindTexture(GL_TEXTURE_2D, scaled_color_.get());
        glBindVertexArray(empty_vao_.get());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++stats_.draw_calls;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
}

}  // namespace desktop
