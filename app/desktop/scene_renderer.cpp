#include "app/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "app/desktop/glsl.h"
#include "glsl_sources.h"
#include "platform/render/textures.h"

namespace desktop {

namespace {
// Everything that can be is lit and fogged per vertex. On a software
// rasteriser arithmetic per pixel is cheap and a filtered texture fetch is
// dear (about three times a plain pixel's cost): the road's markings, the
// grass, the water's ripples, the hazard stripes and the soft shadows are
// worked out per pixel, the sky is coloured per vertex, and the few textures
// that stay (the cloud sea, the clouds, the banner) are read once a pixel.
// The shaders' sources are the files in shaders/, embedded at build time.
struct ProgramSource {
    std::string_view name, defines, vs, fs;
    bool world;  // follows the world's shared part (shaders/world.*.glsl)
};
constexpr ProgramSource kPrograms[] = {
    {"solid", "", glsl::solid_vert, glsl::solid_frag, true},
    {"printed", "#define PRINTED 1", glsl::solid_vert, glsl::solid_frag, true},
    {"road", "", glsl::road_vert, glsl::road_frag, true},
    {"ground", "#define GROUND 1", glsl::tile_vert, glsl::tile_frag, true},
    {"cloud sea", "", glsl::tile_vert, glsl::tile_frag, true},
    {"water", "", glsl::water_vert, glsl::water_frag, true},
    {"blob", "", glsl::blob_vert, glsl::blob_frag, true},
    {"sky", "", glsl::sky_vert, glsl::sky_frag, false},
    {"sprite", "", glsl::sprite_vert, glsl::sprite_frag, false},
    {"particle", "", glsl::particle_vert, glsl::particle_frag, false},
    {"upscale", "", glsl::upscale_vert, glsl::upscale_frag, false},
};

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

/// What hangs in the sky, each as its sprite's attributes (see shaders/sprite.vert.glsl):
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

std::vector<GlslProgram> SceneRenderer::programs(GlslDialect dialect) {
    std::vector<GlslProgram> out;
    for (const ProgramSource& p : kPrograms) {
        // The world's shaders follow a part they share (its attributes, light
        // and haze); the sky's, the particles' and the stretch's stand alone.
        const std::string_view vs_head = p.world ? glsl::world_vert : std::string_view();
        const std::string_view fs_head = p.world ? glsl::world_frag : std::string_view();
        out.push_back({p.name, glsl_source(dialect, p.defines, {vs_head, p.vs}),
                       glsl_source(dialect, p.defines, {fs_head, p.fs})});
    }
    return out;
}

std::unique_ptr<SceneRenderer> SceneRenderer::create(std::string& why) {
    auto r = std::make_unique<SceneRenderer>(Key{});
    if (!r->init(why)) return nullptr;
    return r;
}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::build(Program& p, const GlslProgram& source, std::string& why) {
    p.gl = build_program(source.vertex.c_str(), source.fragment.c_str(), why);
    if (!p.gl) {
        why = std::string(source.name) + " program: " + why;
        return false;
    }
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
    Program* const slots[] = {&solid_, &printed_, &road_,   &ground_,   &cloud_sea_, &water_,
                              &blob_,  &sky_,     &sprite_, &particle_, &upscale_};  // in kPrograms' order
    static_assert(std::size(slots) == std::size(kPrograms), "a program for each slot");
    const std::vector<GlslProgram> sources = programs(current_glsl_dialect());
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!build(*slots[i], sources[i], why)) return false;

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
#ifdef __EMSCRIPTEN__
    // WebGL 2 draws from no base vertex: each mesh's indices count from the buffer's start.
    std::vector<std::uint32_t> whole;
    whole.reserve(idx.size());
    for (const MeshRange& r : meshes_)
        for (GLsizei i = 0; i < r.index_count; ++i)
            whole.push_back(idx[r.first_index + static_cast<std::size_t>(i)] +
                            static_cast<std::uint32_t>(r.base_vertex));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(whole.size() * sizeof(std::uint32_t)),
                 whole.data(), GL_STATIC_DRAW);
#else
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint16_t)),
                 idx.data(), GL_STATIC_DRAW);
#endif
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
#ifdef __EMSCRIPTEN__
    glDrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(m.first_index * sizeof(std::uint32_t)), r.count);
#else
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, m.index_count, GL_UNSIGNED_SHORT,
                                      reinterpret_cast<void*>(m.first_index * sizeof(std::uint16_t)), r.count,
                                      m.base_vertex);
#endif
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
#ifdef __EMSCRIPTEN__
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
#endif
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
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0);
#endif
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
