#include "app/desktop/scene_renderer.h"

#include <cmath>

namespace desktop {

namespace {

// Shapes are lit and fogged per vertex, so the fragment shader only passes a
// colour on: on a software rasteriser every instruction per pixel counts.
// Ground meshes are tessellated finely enough for the fog to interpolate well;
// only they add a per-pixel tile pattern.
const char* kShapeVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 i_pos;
layout(location = 4) in vec4 i_rot;
layout(location = 5) in vec4 i_scale;
layout(location = 6) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 v_color;
#ifdef GROUND
out vec3 v_tile;  // world x and z in 8 m units, and how strongly the tiles show
#endif
vec3 qrot(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    vec3 n = normalize(qrot(i_rot, a_normal / max(i_scale.xyz, vec3(0.001))));
    vec3 base = mix(a_color.rgb, i_color.rgb, a_color.a);
    float sun = max(dot(n, u_sun_dir), 0.0);
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    vec3 dv = world - u_eye;
    float d2 = dot(dv, dv);
    float fog = exp2(-d2 * u_fog_density * u_fog_density);
    v_color = vec4(mix(u_fog_color, base * (ambient + u_sun_color * sun), fog), i_color.a);
#ifdef GROUND
    // The tiles fade out before they would shimmer in the distance.
    v_tile = vec3(world.xz * 0.125, 0.07 * clamp(1.0 - d2 * (1.0 / 8100.0), 0.0, 1.0) * fog);
#endif
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

const char* kShapeFs = R"(
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

const char* kGroundFs = R"(
in vec4 v_color;
in vec3 v_tile;
out vec4 o_color;
void main() {
    vec2 f = fract(v_tile.xy);
    float k = (f.x < 0.5) != (f.y < 0.5) ? 1.0 - v_tile.z : 1.0;
    o_color = vec4(v_color.rgb * k, v_color.a);
}
)";

// The sky is a sphere of directions around the eye, coloured per vertex, at
// the far plane: per pixel it costs an interpolated colour and nothing more.
const char* kSkyVs = R"(#version 330 core
layout(location = 0) in vec3 a_dir;
uniform mat4 u_rot_proj;
uniform vec3 u_sun;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_color;
out vec3 v_color;
void main() {
    vec3 d = normalize(a_dir);
    vec3 c = d.y > 0.0 ? mix(u_horizon, u_zenith, pow(d.y, 0.6))
                       : mix(u_horizon, u_ground, pow(min(-d.y * 5.0, 1.0), 0.6));
    float s = max(dot(d, u_sun), 0.0);
    c += u_sun_color * (pow(s, 8.0) * 0.22);
    v_color = c;
    vec4 p = u_rot_proj * vec4(d, 0.0);
    gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 v_color;
out vec4 o_color;
void main() { o_color = vec4(v_color, 1.0); }
)";

// The sun's disc: a small quad around its direction, soft at the rim.
const char* kSunVs = R"(#version 330 core
uniform mat4 u_rot_proj;
uniform vec3 u_sun;
uniform vec3 u_side;
uniform vec3 u_up;
out vec2 v_uv;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 2 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    v_uv = c;
    vec3 d = u_sun + (c.x * u_side + c.y * u_up) * 0.06;
    vec4 p = u_rot_proj * vec4(d, 0.0);
    gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
}
)";

const char* kSunFs = R"(#version 330 core
in vec2 v_uv;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
    float r = dot(v_uv, v_uv);
    float a = clamp((1.0 - r) * 3.0, 0.0, 1.0) * 0.9 + clamp(1.0 - r, 0.0, 1.0) * 0.1;
    o_color = vec4(vec3(1.0, 0.97, 0.88), a);
}
)";

/// A sphere of unit directions, rings packed near the horizon where the colour changes most.
void sky_sphere(std::vector<bl::Vec3>& verts, std::vector<std::uint16_t>& idx) {
    static constexpr float kRings[] = {-90, -30, -10, -4, 0, 2, 5, 10, 18, 30, 48, 70, 90};
    constexpr int kSlices = 24;
    constexpr int kRingCount = static_cast<int>(sizeof kRings / sizeof kRings[0]);
    for (int r = 0; r < kRingCount; ++r) {
        const float el = kRings[r] * 3.14159265f / 180.0f;
        for (int s = 0; s <= kSlices; ++s) {
            const float az = 2 * 3.14159265f * static_cast<float>(s) / kSlices;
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

}  // namespace

namespace {

// The look of the world: a warm sun high behind the usual camera, a soft blue
// sky, a haze that melts distant shapes into the horizon.
constexpr bl::Vec3 kSunDir{0.42f, 0.78f, -0.46f};
constexpr float kSunColor[3] = {0.78f, 0.72f, 0.62f};
constexpr float kSkyAmbient[3] = {0.50f, 0.56f, 0.66f};
constexpr float kGroundAmbient[3] = {0.36f, 0.33f, 0.30f};
constexpr float kZenith[3] = {0.24f, 0.45f, 0.80f};
constexpr float kHorizon[3] = {0.74f, 0.83f, 0.93f};
constexpr float kGround[3] = {0.46f, 0.49f, 0.52f};
constexpr float kFogDensity = 1.0f / 330.0f;
constexpr float kFar = 900;
constexpr float kNear = 0.15f;
constexpr float kMaxDistance = 700;  // beyond this the fog has hidden everything
constexpr GLsizei kInstanceStride = sizeof(bl::DrawInstance);

}  // namespace

std::unique_ptr<SceneRenderer> SceneRenderer::create(std::string& why) {
    auto r = std::make_unique<SceneRenderer>(Key{});
    if (!r->init(why)) return nullptr;
    return r;
}

SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::init(std::string& why) {
    const std::string version = "#version 330 core\n";
    shapes_ = build_program((version + kShapeVs).c_str(), (version + kShapeFs).c_str(), why);
    if (!shapes_) return false;
    ground_ = build_program((version + "#define GROUND 1\n" + kShapeVs).c_str(),
                            (version + kGroundFs).c_str(), why);
    if (!ground_) return false;
    sky_ = build_program(kSkyVs, kSkyFs, why);
    if (!sky_) return false;
    sun_ = build_program(kSunVs, kSunFs, why);
    if (!sun_) return false;
    auto loc = [](const GlProgram& p, const char* n) { return glGetUniformLocation(p.get(), n); };
    for (int k = 0; k < 2; ++k) {
        const GlProgram& p = k == 0 ? shapes_ : ground_;
        ShapeUniforms& u = k == 0 ? u_.shape : u_.ground;
        u.view_proj = loc(p, "u_view_proj");
        u.eye = loc(p, "u_eye");
        u.sun_dir = loc(p, "u_sun_dir");
        u.sun_color = loc(p, "u_sun_color");
        u.sky_ambient = loc(p, "u_sky_ambient");
        u.ground_ambient = loc(p, "u_ground_ambient");
        u.fog_color = loc(p, "u_fog_color");
        u.fog_density = loc(p, "u_fog_density");
    }
    u_.sky_rot_proj = loc(sky_, "u_rot_proj");
    u_.sky_sun = loc(sky_, "u_sun");
    u_.sky_zenith = loc(sky_, "u_zenith");
    u_.sky_horizon = loc(sky_, "u_horizon");
    u_.sky_ground = loc(sky_, "u_ground");
    u_.sky_sun_color = loc(sky_, "u_sun_color");
    u_.sun_rot_proj = loc(sun_, "u_rot_proj");
    u_.sun_disc_dir = loc(sun_, "u_sun");
    u_.sun_side = loc(sun_, "u_side");
    u_.sun_up = loc(sun_, "u_up");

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
    sky_vao_ = make_vertex_array();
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
    glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
    instance_capacity_ = 1024;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_ * sizeof(bl::DrawInstance)),
                 nullptr, GL_STREAM_DRAW);
    for (GLuint a = 3; a <= 6; ++a) {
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
    sky_vertices_ = make_buffer();
    sky_indices_ = make_buffer();
    sun_vao_ = make_vertex_array();
    glBindVertexArray(sky_vao_.get());
    glBindBuffer(GL_ARRAY_BUFFER, sky_vertices_.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_verts.size() * sizeof(bl::Vec3)),
                 sky_verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sky_indices_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_idx.size() * sizeof(std::uint16_t)),
                 sky_idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(bl::Vec3), nullptr);
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::point_instances(std::size_t first_instance) {
    // Attributes of one instance: pos, rot, scale, color, four floats each.
    const std::size_t base = first_instance * sizeof(bl::DrawInstance);
    for (GLuint a = 0; a < 4; ++a)
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
}

void SceneRenderer::draw_mesh(int mesh, std::size_t first_instance, GLsizei count) {
    if (count <= 0) return;
    const MeshRange& r = meshes_[static_cast<std::size_t>(mesh)];
    point_instances(first_instance);
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, r.index_count, GL_UNSIGNED_SHORT,
                                      reinterpret_cast<void*>(r.first_index * sizeof(std::uint16_t)), count,
                                      r.base_vertex);
    ++stats_.draw_calls;
}

void SceneRenderer::draw(const std::vector<bl::SceneObject*>& objects, const bl::ClassInfo& shape_class,
                         int width, int height) {
    stats_ = {};
    if (width <= 0 || height <= 0) return;
    camera_ = bl::pick_camera(objects);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    bl::Mat4 proj = bl::Mat4::perspective(camera_.fov_y_deg, aspect, kNear, kFar);
    view_proj_ = proj * bl::Mat4::view(camera_.eye, camera_.rot);
    list_.collect(objects, shape_class, view_proj_, camera_.eye, kMaxDistance);
    stats_.culled = list_.culled();

    // One upload: opaque buckets by mesh, the ground, then the translucent ones.
    upload_.clear();
    std::array<std::size_t, bl::mesh_id::count> first{};
    for (int m = 0; m < bl::mesh_id::count; ++m) {
        first[static_cast<std::size_t>(m)] = upload_.size();
        const auto& b = list_.opaque(m);
        upload_.insert(upload_.end(), b.begin(), b.end());
    }
    const std::size_t ground_first = upload_.size();
    upload_.insert(upload_.end(), list_.ground().begin(), list_.ground().end());
    const std::size_t translucent_first = upload_.size();
    for (const auto& t : list_.translucent()) upload_.push_back(t.instance);
    stats_.instances = upload_.size();

    glViewport(0, 0, width, height);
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

    const bl::Vec3 sun = kSunDir.normalized();
    if (!upload_.empty()) {
        glBindVertexArray(vao_.get());
        glBindBuffer(GL_ARRAY_BUFFER, instances_.get());
        const std::size_t bytes = upload_.size() * sizeof(bl::DrawInstance);
        if (upload_.size() > instance_capacity_) {
            while (instance_capacity_ < upload_.size()) instance_capacity_ *= 2;
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(instance_capacity_ * sizeof(bl::DrawInstance)), nullptr,
                         GL_STREAM_DRAW);
        } else {
            // Orphan last frame's storage so the driver never waits on it.
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(instance_capacity_ * sizeof(bl::DrawInstance)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());

        auto use = [&](const GlProgram& p, const ShapeUniforms& u) {
            glUseProgram(p.get());
            glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, view_proj_.m.data());
            glUniform3f(u.eye, camera_.eye.x, camera_.eye.y, camera_.eye.z);
            glUniform3f(u.sun_dir, sun.x, sun.y, sun.z);
            glUniform3fv(u.sun_color, 1, kSunColor);
            glUniform3fv(u.sky_ambient, 1, kSkyAmbient);
            glUniform3fv(u.ground_ambient, 1, kGroundAmbient);
            glUniform3fv(u.fog_color, 1, kHorizon);
            glUniform1f(u.fog_density, kFogDensity);
        };
        use(shapes_, u_.shape);
        for (int m = 0; m < bl::mesh_id::count; ++m)
            draw_mesh(m, first[static_cast<std::size_t>(m)], static_cast<GLsizei>(list_.opaque(m).size()));
        if (!list_.ground().empty()) {
            use(ground_, u_.ground);
            draw_mesh(bl::mesh_id::Ground, ground_first, static_cast<GLsizei>(list_.ground().size()));
        }
    }

    // The sky fills only what no shape covered: it sits at the far plane.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    const bl::Mat4 rot_proj = proj * bl::Mat4::view({0, 0, 0}, camera_.rot);
    glUseProgram(sky_.get());
    glUniformMatrix4fv(u_.sky_rot_proj, 1, GL_FALSE, rot_proj.m.data());
    glUniform3f(u_.sky_sun, sun.x, sun.y, sun.z);
    glUniform3fv(u_.sky_zenith, 1, kZenith);
    glUniform3fv(u_.sky_horizon, 1, kHorizon);
    glUniform3fv(u_.sky_ground, 1, kGround);
    glUniform3fv(u_.sky_sun_color, 1, kSunColor);
    glBindVertexArray(sky_vao_.get());
    glDrawElements(GL_TRIANGLES, sky_index_count_, GL_UNSIGNED_SHORT, nullptr);
    ++stats_.draw_calls;
    // The sun's disc, when it is in front of the camera.
    if (dot(sun, camera_.rot.rotate(bl::Vec3::forward())) > 0) {
        bl::Vec3 side = cross(bl::Vec3::up(), sun).normalized();
        bl::Vec3 up = cross(sun, side);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(sun_.get());
        glUniformMatrix4fv(u_.sun_rot_proj, 1, GL_FALSE, rot_proj.m.data());
        glUniform3f(u_.sun_disc_dir, sun.x, sun.y, sun.z);
        glUniform3f(u_.sun_side, side.x, side.y, side.z);
        glUniform3f(u_.sun_up, up.x, up.y, up.z);
        glBindVertexArray(sun_vao_.get());
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        ++stats_.draw_calls;
        glDisable(GL_BLEND);
    }

    if (!list_.translucent().empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
        glUseProgram(shapes_.get());  // its uniforms are still those set above
        glBindVertexArray(vao_.get());
        std::size_t i = 0;
        const auto& tl = list_.translucent();
        while (i < tl.size()) {  // runs of the same mesh share a draw
            std::size_t j = i + 1;
            while (j < tl.size() && tl[j].mesh == tl[i].mesh) ++j;
            draw_mesh(tl[i].mesh, translucent_first + i, static_cast<GLsizei>(j - i));
            i = j;
        }
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace desktop
