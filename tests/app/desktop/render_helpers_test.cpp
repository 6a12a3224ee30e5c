// The front end's drawing helpers that need no OpenGL: the procedural meshes,
// the render list and the camera choice.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera_pick.h"
#include "platform/render/mat4.h"
#include "platform/render/mesh_shape.h"
#include "platform/render/render_list.h"
#include "platform/render/shape_meshes.h"
#include "tests/support/probe.h"

namespace bl::test {
namespace {

Vec3 pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }
Vec3 nrm(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }

TEST(ShapeMeshes, EveryMeshFitsTheUnitBoxAndFacesOutward) {
    for (int id = 0; id < mesh_id::count; ++id) {
        MeshData m = build_shape_mesh(id);
        ASSERT_FALSE(m.indices.empty()) << "mesh " << id;
        ASSERT_EQ(m.indices.size() % 3, 0u) << "mesh " << id;
        int outside = 0, unnormal = 0;
        for (const MeshVertex& v : m.vertices) {
            for (float c : {v.px, v.py, v.pz}) outside += std::fabs(c) > 0.5f + 1e-4f;
            unnormal += std::fabs(nrm(v).length() - 1.0f) > 1e-3f;
        }
        EXPECT_EQ(outside, 0) << "mesh " << id << " leaves the unit box";
        EXPECT_EQ(unnormal, 0) << "mesh " << id;
        // Back faces are culled: a triangle wound against its normals would vanish.
        int wrong = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            ASSERT_LT(m.indices[t + 2], m.vertices.size());
            const MeshVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                             &c = m.vertices[m.indices[t + 2]];
            Vec3 face = cross(pos(b) - pos(a), pos(c) - pos(a));
            // A triangle with two corners in one place has no facing, so its near-zero cross
            // product is passed over.
            if (face.length() < 1e-7f) continue;
            // The three corner normals are added because on a rounded mesh they differ; a negative
            // dot product means the winding faces against them.
            if (dot(face, nrm(a) + nrm(b) + nrm(c)) < 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "mesh " << id;
    }
}

TEST(ShapeMeshes, StylesWrapAndDiscsLieAcrossTheirThinnestExtent) {
    using K = MeshShape::Kind;
    struct Case {
        K kind;
        int variant;
        Vec3 size;
        int mesh;
    };
    // Car styles wrap at 9 in both directions: 9 becomes 0 and -1 becomes 8, where the % operator
    // alone would give -1. Flags wrap at 2, so 2 gives the first. For saws and rings the thinnest
    // side picks the mesh: 0.2 along x gives +0, along y +1, along z +2. An unknown kind, 42 here,
    // falls back to the box.
    const Case cases[] = {
        {K::Box, 5, {1, 1, 1}, mesh_id::Box},          {K::Car, 0, {2, 1.3f, 4}, mesh_id::Car},
        {K::Car, 8, {2, 1.3f, 4}, mesh_id::Car + 8},   {K::Car, 9, {2, 1.3f, 4}, mesh_id::Car},
        {K::Car, -1, {2, 1.3f, 4}, mesh_id::Car + 8},  {K::Saw, 0, {0.2f, 3, 3}, mesh_id::Saw + 0},
        {K::Saw, 0, {3, 0.2f, 3}, mesh_id::Saw + 1},   {K::Saw, 0, {3, 3, 0.2f}, mesh_id::Saw + 2},
        {K::Ring, 0, {4, 4, 0.5f}, mesh_id::Ring + 2}, {K::Flag, 1, {1, 2, 0.1f}, mesh_id::Flag + 1},
        {K::Flag, 2, {1, 2, 0.1f}, mesh_id::Flag},     {static_cast<K>(42), 0, {1, 1, 1}, mesh_id::Box},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mesh_for(c.kind, c.variant, c.size), c.mesh)
            << static_cast<int>(c.kind) << "/" << c.variant;
}

TEST(Mat4, TheCameraLooksDownItsForwardAxis) {
    Quat turn = Quat::euler(0, 90, 0);  // +z turns to +x
    // The eye stands at x 10 facing +x, so a point at x 20 is 10 units straight ahead and must
    // land in the centre, with a depth inside -1..1 because it lies between the near plane at 0.1
    // and the far one at 500.
    Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 500) * Mat4::view({10, 2, 0}, turn);
    Vec3 ahead = vp.transform_point({20, 2, 0});
    EXPECT_NEAR(ahead.x, 0, 1e-4f);
    EXPECT_NEAR(ahead.y, 0, 1e-4f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    // The camera's own right shows on the right of the picture, its up at the top.
    Vec3 right = vp.transform_point(Vec3{20, 2, 0} + turn.rotate(Vec3::right()));
    EXPECT_GT(right.x, 0);
    Vec3 up = vp.transform_point({20, 3, 0});
    EXPECT_GT(up.y, 0);
}

struct Scene : EngineFixture {
    SceneObject& shape(const std::string& name, Vec3 at, MeshShape::Kind kind = MeshShape::Kind::Box,
                       Color color = {1, 0, 0, 1}, Vec3 size = {1, 1, 1}) {
        SceneObject& o = engine.create_object(name);
        o.transform().set_position(at);
        auto& s = o.add_component<MeshShape>();
        s.kind = kind;
        s.color = color;
        s.size = size;
        return o;
    }
    RenderList list;
    void collect(Vec3 eye = {0, 0, -10}, Quat rot = {}) {
        Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 500) * Mat4::view(eye, rot);
        CollectOptions o;
        // Less than the projection's far plane of 500, so a shape between the two is dropped by
        // distance alone: from the default eye at z -10, one at z 400 is 410 away.
        o.max_distance = 300;
        o.ground_tile = 25;
        list.collect(engine.objects(), engine.registry().of<MeshShape>(), vp, eye, o);
    }
};

TEST(RenderList, ShowsOnlyLiveShapesOnActiveObjectsInView) {
    Scene s;
    s.shape("Seen", {0, 0, 0});
    s.shape("Hidden", {1, 0, 0}).set_active(false);
    SceneObject& parent = s.engine.create_object("Parent");
    SceneObject& kid = s.shape("Kid", {2, 0, 0});
    // Kid stays active itself; only its parent is switched off, so the list has to take the
    // hierarchy into account.
    kid.set_parent(&parent);
    parent.set_active(false);
    s.shape("Behind", {0, 0, -30});
    s.shape("TooFar", {0, 0, 400});
    s.shape("Clear", {0, 1, 0}, MeshShape::Kind::Box, {1, 1, 1, 0});
    // Ordered comparisons with NaN are false, so a test that only asks whether a shape lies
    // outside would let this one through.
    s.shape("Flung", {std::nanf(""), 0, 0});
    s.shape("Huge", {0, 0, 0}, MeshShape::Kind::Box, {1, 1, 1, 1}, {INFINITY, 1, 1});
    s.collect();
    ASSERT_EQ(s.list.opaque(mesh_id::Box).size(), 1u);
    EXPECT_FLOAT_EQ(s.list.opaque(mesh_id::Box)[0].pos[0], 0);
    // Of the eight shapes one is drawn and four count as culled; the other three are left out
    // without being counted.
    EXPECT_EQ(s.list.culled(), 4u);
    EXPECT_EQ(s.list.total(), 1u);
}

TEST(RenderList, OffsetsTurnWithTheObjectAndShapesGoToTheirBuckets) {
    Scene s;
    SceneObject& car = s.shape("Car", {5, 0, 5}, MeshShape::Kind::Car, {0, 0, 1, 1}, {2, 1.2f, 4});
    car.transform().set_rotation(Quat::euler(0, 90, 0));
    auto* shape = car.get_component<MeshShape>();
    shape->offset = {0, 0, 1};
    shape->variant = 3;
    s.shape("Ground", {0, -1, 20}, MeshShape::Kind::Box, {0, 1, 0, 1}, {100, 1, 100})
        .get_component<MeshShape>()
        ->surface = MeshShape::Surface::Grass;
    s.shape("Glass", {0, 0, 2}, MeshShape::Kind::Sphere, {1, 1, 1, 0.5f});
    s.collect();
    ASSERT_EQ(s.list.opaque(mesh_id::Car + 3).size(), 1u);
    const DrawInstance& d = s.list.opaque(mesh_id::Car + 3)[0];
    EXPECT_NEAR(d.pos[0], 6, 1e-4f);  // the offset's +z turned to +x
    EXPECT_NEAR(d.pos[2], 5, 1e-4f);
    // Scale stays in the mesh's own axes: the length of 4 is still on z though the car now points
    // along x.
    EXPECT_FLOAT_EQ(d.scale[2], 4);
    // The ground's top in 25 m tiles, those behind the eye left out.
    ASSERT_FALSE(s.list.ground(false).empty());
    for (const DrawInstance& t : s.list.ground(false)) {
        EXPECT_FLOAT_EQ(t.pos[1], -0.5f);
        EXPECT_FLOAT_EQ(t.scale[0], 25);
        EXPECT_GT(t.pos[2], -10 - 25);
    }
    // A 100 by 100 slab makes 4 x 4 = 16 tiles of 25, so fewer than 16 shows that some were left
    // out.
    EXPECT_LT(s.list.ground(false).size(), 16u);
    EXPECT_TRUE(s.list.opaque(mesh_id::Box).empty());
    // The car's four wheels, at its sides.
    ASSERT_EQ(s.list.opaque(mesh_id::Wheel).size(), 4u);
    // After the quarter turn the car's width of 2 runs along z, so a wheel at its side sits a
    // little under 1 from the centre line at z 5.
    for (const DrawInstance& w : s.list.opaque(mesh_id::Wheel))
        EXPECT_NEAR(std::fabs(w.pos[2] - 5), 0.9f, 0.15f);
    ASSERT_EQ(s.list.translucent().size(), 1u);
    EXPECT_EQ(s.list.translucent()[0].mesh, mesh_id::Sphere);
}

TEST(CameraPick, FinishCameraThenTheCameraThenAnyCamThenADefault) {
    struct Case {
        std::vector<std::pair<std::string, bool>> objects;  // name, active
        std::string picked;                                 // "" for the default view
    };
    // Rank beats order of creation: Camera wins over a MainCam made before it, and a finish camera
    // wins over Camera, but only while it is active. The match on cam ignores case, as orbitcam
    // shows, and with no match no object is picked.
    const Case cases[] = {
        {{{"Cam", true}}, "Cam"},
        {{{"MainCam", true}, {"Camera", true}}, "Camera"},
        {{{"Camera", true}, {"GT_1_FinishCam", true}}, "GT_1_FinishCam"},
        {{{"Camera", true}, {"GT_1_FinishCam", false}}, "Camera"},
        {{{"Camera", false}, {"orbitcam", true}}, "orbitcam"},
        {{{"Player", true}}, ""},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        for (const auto& [name, active] : c.objects) {
            SceneObject& o = f.engine.create_object(name);
            o.transform().set_position({1, 2, 3});
            o.set_active(active);
        }
        CameraView v = pick_camera(f.engine.objects());
        EXPECT_EQ(v.object ? v.object->name() : std::string(), c.picked);
        if (v.object) {
            EXPECT_EQ(v.eye, (Vec3{1, 2, 3}));
        }
    }
}

}  // namespace
}  // namespace bl::test
