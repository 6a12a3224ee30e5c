#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/gl_objects.h"
#include "platform/render/camera_pick.h"
#include "platform/render/render_list.h"
#include "platform/render/shape_meshes.h"

namespace bl {
class SceneObject;
struct ClassInfo;
}  // namespace bl

namespace desktop {

/// Draws the 3D scene: every shape as an instance of its procedural mesh,
/// one instanced draw per mesh, lit by a directional sun with Lambert shading
/// and a sky/ground ambient, fogged into a sky gradient. No shadows, no
/// textures: cheap enough for a software rasteriser.
class SceneRenderer {
public:
    /// Null with `why` when the shaders do not build.
    static std::unique_ptr<SceneRenderer> create(std::string& why);
    ~SceneRenderer();

    /// Draws into the bound framebuffer, `width` x `height` pixels. The camera
    /// is picked from `objects` (see bl::pick_camera).
    void draw(const std::vector<bl::SceneObject*>& objects, const bl::ClassInfo& shape_class, int width,
              int height);

    const bl::CameraView& camera() const { return camera_; }
    const bl::Mat4& view_proj() const { return view_proj_; }
    struct Stats {
        int draw_calls = 0;
        std::size_t instances = 0;
        std::size_t culled = 0;
    };
    const Stats& stats() const { return stats_; }

    struct Key {
        explicit Key() = default;
    };
    explicit SceneRenderer(Key) {}

private:
    struct MeshRange {
        GLsizei index_count = 0;
        std::size_t first_index = 0;
        GLint base_vertex = 0;
    };
    bool init(std::string& why);
    void point_instances(std::size_t first_instance);
    void draw_mesh(int mesh, std::size_t first_instance, GLsizei count);

    GlProgram shapes_, ground_, sky_, sun_;
    GlVertexArray vao_, sky_vao_, sun_vao_;
    GlBuffer vertices_, indices_, instances_, sky_vertices_, sky_indices_;
    GLsizei sky_index_count_ = 0;
    std::size_t instance_capacity_ = 0;
    std::array<MeshRange, bl::mesh_id::count> meshes_{};
    std::vector<bl::DrawInstance> upload_;  // keeps its capacity between frames
    bl::RenderList list_;
    bl::CameraView camera_;
    bl::Mat4 view_proj_;
    Stats stats_;
    struct ShapeUniforms {
        GLint view_proj, eye, sun_dir, sun_color, sky_ambient, ground_ambient, fog_color, fog_density;
    };
    struct Uniforms {
        ShapeUniforms shape, ground;
        GLint sky_rot_proj, sky_sun, sky_zenith, sky_horizon, sky_ground, sky_sun_color;
        GLint sun_rot_proj, sun_disc_dir, sun_side, sun_up;
    } u_{};
};

}  // namespace desktop
