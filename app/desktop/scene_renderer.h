#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/gl_objects.h"
#include "app/desktop/glsl.h"
#include "platform/render/camera_pick.h"
#include "platform/render/particles.h"
#include "platform/shapes/render_list.h"
#include "platform/shapes/shape_meshes.h"

namespace bl {
class SceneObject;
struct ClassInfo;
}  // namespace bl

namespace desktop {

/// How much of the picture is drawn: HIGH all of it, LOW trades detail for
/// speed (see `low()`).
struct RenderQuality {
    /// 1: the world at the window's full size. Else it is drawn at this
    /// whole fraction of the window's width and height and stretched to it:
    /// each of its pixels a square of the window's, the same at every size.
    int divisor = 1;
    bool fog = true;         ///< distance haze
    bool shadows = true;     ///< soft shadows under the cars and the props
    bool particles = true;   ///< dust, splashes, sparks and bursts
    float ground_tile = 24;  ///< metres: the ground's tiles, each fogged and shaded at its grid's corners

    static RenderQuality high() { return {}; }
    /// No shadows, no effects, no fog, coarser ground, and the world drawn
    /// at half the window's width and height (540 lines at 1080p), stretched
    /// to the window; the UI stays sharp.
    static RenderQuality low() { return {2, false, false, false, 64}; }
    /// The world's picture for a window of `width` x `height`: its fraction,
    /// rounded up, so that the stretch covers the whole window.
    struct WorldSize {
        int width, height;
    };
    WorldSize world_size(int width, int height) const;
};

/// Draws the 3D scene: every shape as an instance of its procedural mesh, one
/// instanced draw per mesh and way of drawing. Lit by a sun (per vertex,
/// with soft shadows under what stands near the camera's subject), textured
/// where it pays (the cloud sea, the clouds and the finish banner, all made
/// by code at start-up; the road's markings, the grass, the water's ripples
/// and the hazards' stripes are worked out as they are drawn), fogged into a sky
/// with a sun, clouds and mountains. Every shader is built and every texture
/// made by `create`, before any frame.
class SceneRenderer {
public:
    /// Null with `why` when the shaders do not build.
    static std::unique_ptr<SceneRenderer> create(std::string& why);
    ~SceneRenderer();
    /// The sources of every program the renderer builds, as a context of
    /// `dialect` compiles them, in the order it builds them.
    static std::vector<GlslProgram> programs(GlslDialect dialect);

    /// Draws into the bound framebuffer, `width` x `height` pixels. The camera
    /// is picked from `objects` (see bl::pick_camera). `time`: seconds, for
    /// what moves by itself (water, clouds, glow).
    void draw(const std::vector<bl::SceneObject*>& objects, const bl::ClassInfo& shape_class, int width,
              int height, const RenderQuality& quality = RenderQuality::high(),
              const bl::ParticlePool* particles = nullptr, float time = 0);

    /// Draws nothing, but in every way `draw` may, at both qualities, into
    /// the bound framebuffer: a software rasteriser builds its code for each
    /// way of drawing on its first use, tens of milliseconds apiece. Called
    /// before a scene's first frame, so that no frame of a race pays for it.
    void prime();
    bool primed() const { return primed_; }
    /// Frames drawn so far.
    std::size_t frames() const { return frames_; }

    const bl::CameraView& camera() const { return camera_; }
    const bl::Mat4& view_proj() const { return view_proj_; }
    const bl::RenderList& list() const { return list_; }
    struct Stats {
        int draw_calls = 0;
        std::size_t instances = 0;
        std::size_t culled = 0;
        std::size_t particles = 0;
        int world_width = 0, world_height = 0;  ///< pixels the world was drawn at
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
    struct Uniforms {
        GLint view_proj = -1, eye = -1, sun_dir = -1, sun_color = -1, sky_ambient = -1, ground_ambient = -1,
              fog_color = -1, fog_density = -1, time = -1, tex = -1, cam_right = -1, cam_up = -1,
              rot_proj = -1, sun = -1, horizon = -1, mode = -1, tile = -1, under = -1, zenith = -1,
              ground = -1;
    };
    struct Program {
        GlProgram gl;
        Uniforms u;
    };
    /// A run of instances in this frame's upload.
    struct Range {
        std::size_t first = 0;
        GLsizei count = 0;
    };
    bool init(std::string& why);
    bool build(Program& p, const GlslProgram& source, std::string& why);
    void use(const Program& p);
    void point_instances(std::size_t first_instance);
    void draw_mesh(int mesh, Range r);
    Range append(const std::vector<bl::DrawInstance>& v);
    void upload();
    void ensure_targets(int w, int h, bool scaled);
    void draw_particles(const bl::ParticlePool& pool);
    void paint(int width, int height, const bl::ParticlePool* particles);

    // Each program a software rasteriser compiles costs memory: one serves
    // every shape painted by its vertices; the ground and the drops have one
    // each, since the rasteriser would run the drops' texture read for the grass.
    Program solid_, printed_, road_, ground_, cloud_sea_, water_, blob_, sky_, sprite_, particle_, upscale_;
    GlVertexArray vao_, sky_vao_, horizon_vao_, empty_vao_, particle_vao_, sprite_vao_;
    GlBuffer vertices_, indices_, instances_, sky_vertices_, sky_indices_, horizon_vertices_,
        particle_buffer_, sprite_buffer_;
    GlTexture cloud_tex_, sprite_tex_, banner_tex_, scaled_color_;
    GlFramebuffer scaled_fbo_;
    GlRenderbuffer scaled_depth_;
    int scaled_w_ = 0, scaled_h_ = 0;
    GLsizei sky_index_count_ = 0, sky_below_count_ = 0, horizon_count_ = 0, sprite_count_ = 0;
    std::size_t instance_capacity_ = 0, particle_capacity_ = 0;
    std::array<MeshRange, bl::mesh_id::count> meshes_{};
    std::vector<bl::DrawInstance> upload_;  // keeps its capacity between frames
    std::vector<float> particle_upload_;
    bl::RenderList list_;
    bl::CameraView camera_;
    bl::Mat4 proj_, view_proj_;
    Stats stats_;
    // Of the frame being drawn.
    RenderQuality quality_;
    float time_ = 0;
    bool low_sky_ = false;  // a drop below: the sky under the horizon is cloud, not land
    std::array<Range, bl::mesh_id::count> opaque_r_{}, hazard_r_{}, glow_r_{};
    Range roads_r_, ground_r_, voids_r_, shadows_r_, water_r_;
    struct MeshRun {
        int mesh = 0;
        Range range;
    };
    std::vector<MeshRun> translucent_runs_;  // keeps its capacity between frames
    bool ground_round_eye_ = false;
    bool primed_ = false;
    std::size_t frames_ = 0;
};

}  // namespace desktop
