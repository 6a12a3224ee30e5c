// The shapes a front end draws, without OpenGL: the mesh of each kind and
// style, and the render list that lays out a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mat4.h"
#include "platform/render/mesh_shape.h"
#include "platform/shapes/render_list.h"
#include "platform/shapes/shape_meshes.h"
#include "tests/support/probe.h"

namespace bl::test {
namespace {

// Unpack a vertex's separate floats into vectors so the tests below can use length, dot and cross
// on them.
Vec3 pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }
Vec3 nrm(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }

// Walks the ids from 0 up to count, so a mesh added under a new id is checked without touching
// this test. The unit box runs from -0.5 to 0.5 on each axis; keeping to it lets an instance's
// scale be simply the shape's size.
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
            // The cross product of two edges depends on the winding order, and its length is twice
            // the triangle's area.
            Vec3 face = cross(pos(b) - pos(a), pos(c) - pos(a));
            // A triangle collapsed to a line or a point has no facing to compare.
            if (face.length() < 1e-7f) continue;
            // Normals at the corners of a smooth surface lean away from the flat face, so their
            // sum is compared rather than any single one.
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
    // Cars have nine styles, so variant 9 wraps to 0 and -1 wraps up to 8; flags have two, so 2
    // wraps to 0. A saw or ring picks its mesh by its thinnest axis, adding 0 for x, 1 for y and 2
    // for z. A kind outside the enum falls back to the box.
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

struct SceneFixture : EngineFixture {
    // Returns the object, not the component, so that a test can go on to deactivate, parent or
    // turn it, or fetch the MeshShape to set its surface.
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
        // The far plane at 500 lies beyond max_distance, so a shape between 300 and 500 is dropped
        // by the distance limit and not by the frustum. The default eye sits at z = -10 and looks
        // along +z.
        Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 500) * Mat4::view(eye, rot);
        CollectOptions o;
        o.max_distance = 300;
        o.ground_tile = 25;
        list.collect(engine.objects(), engine.registry().of<MeshShape>(), vp, eye, o);
    }
};

TEST(RenderList, ShowsOnlyLiveShapesOnActiveObjectsInView) {
    SceneFixture s;
    s.shape("Seen", {0, 0, 0});
    s.shape("Hidden", {1, 0, 0}).set_active(false);
    SceneObject& parent = s.engine.create_object("Parent");
    SceneObject& kid = s.shape("Kid", {2, 0, 0});
    // The kid's own active flag stays on; it is hidden through its parent alone.
    kid.set_parent(&parent);
    parent.set_active(false);
    s.shape("Behind", {0, 0, -30});
    // 410 from the eye: past the limit of 300 but short of the far plane.
    s.shape("TooFar", {0, 0, 400});
    s.shape("Clear", {0, 1, 0}, MeshShape::Kind::Box, {1, 1, 1, 0});
    // Comparisons with NaN are false, so a check of the form "too far if greater" would let this
    // one through.
    s.shape("Flung", {std::nanf(""), 0, 0});
    s.shape("Huge", {0, 0, 0}, MeshShape::Kind::Box, {1, 1, 1, 1}, {INFINITY, 1, 1});
    s.collect();
    ASSERT_EQ(s.list.opaque(mesh_id::Box).size(), 1u);
    EXPECT_FLOAT_EQ(s.list.opaque(mesh_id::Box)[0].pos[0], 0);
    // Eight shapes go in, one is drawn and four count as culled, so the other three are passed
    // over without being counted.
    EXPECT_EQ(s.list.culled(), 4u);
    EXPECT_EQ(s.list.total(), 1u);
}

TEST(RenderList, OffsetsTurnWithTheObjectAndShapesGoToTheirBuckets) {
    SceneFixture s;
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
    // Scale stays in the shape's own axes: the length is still in z although the turned car lies
    // along the world's x.
    EXPECT_FLOAT_EQ(d.scale[2], 4);
    // The ground's top in 25 m tiles, those behind the eye left out.
    ASSERT_FALSE(s.list.ground().empty());
    // The ground is 1 thick and centred at y = -1, which puts its top at -0.5. A tile's centre may
    // lie up to one tile's length behind the eye, as its near part can still be in view.
    for (const DrawInstance& t : s.list.ground()) {
        EXPECT_FLOAT_EQ(t.pos[1], -0.5f);
        EXPECT_FLOAT_EQ(t.scale[0], 25);
        EXPECT_GT(t.pos[2], -10 - 25);
    }
    // 100 by 100 in tiles of 25 would be 4 * 4 = 16, so fewer means that some were culled.
    EXPECT_LT(s.list.ground().size(), 16u);
    // Ground reaching 50 m round the eye is not far enough for all that is
    // seen well under the horizon to be ground.
    EXPECT_FALSE(s.list.ground_round_eye());
    // The ground's kind is Box, but its Grass surface sends it to the ground list instead of the
    // box bucket.
    EXPECT_TRUE(s.list.opaque(mesh_id::Box).empty());
    // The car's four wheels, at its sides.
    ASSERT_EQ(s.list.opaque(mesh_id::Wheel).size(), 4u);
    // The car is turned by 90 degrees, so its width of 2 runs along z and its sides are 1 away
    // from z = 5.
    for (const DrawInstance& w : s.list.opaque(mesh_id::Wheel))
        EXPECT_NEAR(std::fabs(w.pos[2] - 5), 0.9f, 0.15f);
    ASSERT_EQ(s.list.translucent().size(), 1u);
    // Translucent shapes share one list instead of a bucket per mesh, so the instance itself has
    // to name its mesh.
    EXPECT_EQ(s.list.translucent()[0].mesh, mesh_id::Sphere);
}

// Well inside a wide ground and low over it, all that is seen more than 10
// degrees under the horizon is ground; high above it or near its edge, not.
TEST(RenderList, GroundRoundTheEyeHidesTheSkyUnderTheHorizon) {
    SceneFixture s;
    s.shape("Ground", {0, -0.5f, 0}, MeshShape::Kind::Box, {0, 1, 0, 1}, {400, 1, 400})
        .get_component<MeshShape>()
        ->surface = MeshShape::Surface::Grass;
    struct Case {
        Vec3 eye;
        bool hidden;
    };
    // The ground's top is at y = 0 and its edges are 200 from the origin. At x = 150 only 50 is
    // left to the nearest edge, which is too little; at 130 and -130 there is 70, which is enough.
    // The eye at y = -3 is under the surface.
    for (const Case& c : {Case{{0, 3, 0}, true}, Case{{0, 30, 0}, false}, Case{{0, -3, 0}, false},
                          Case{{150, 3, 0}, false}, Case{{130, 3, -130}, true}}) {
        s.collect(c.eye);
        EXPECT_EQ(s.list.ground_round_eye(), c.hidden) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    }
}

TEST(RenderList, RoadPiecesCarryTheirCutAndMarkingsAndRaisedOnesShowTheirHeight) {
    SceneFixture s;
    auto road = [&](const std::string& name, Vec3 at, MeshShape::Surface surface) -> MeshShape& {
        auto& shape = *s.shape(name, at, MeshShape::Kind::Box, {0.3f, 0.3f, 0.3f, 1}, {12, 0.4f, 10})
                           .get_component<MeshShape>();
        shape.surface = surface;
        shape.mitre = 15;
        shape.along = 42;
        return shape;
    };
    // Half of the 0.4 thickness above a centre at -0.2 puts the driving surface at y = 0, for the
    // bridge as well.
    road("Road", {0, -0.2f, 10}, MeshShape::Surface::Road);
    road("Bridge", {20, -0.2f, 30}, MeshShape::Surface::Bridge);
    s.collect({0, 3, -10});
    ASSERT_EQ(s.list.roads().size(), 2u);
    const DrawInstance& flat = s.list.roads()[0];
    // The cut is stored as the tangent of half the mitre: 15 degrees gives tan 7.5, about 0.132.
    EXPECT_NEAR(flat.extra[0], std::tan(7.5f * 3.14159265f / 180), 1e-5f);
    EXPECT_FLOAT_EQ(flat.extra[1], 42);
    EXPECT_FLOAT_EQ(flat.extra[2], 0);
    EXPECT_FLOAT_EQ(flat.scale[1], 0.4f);
    // The raised one: deeper, its surface where it was; posts on its edges, a pier below.
    const DrawInstance& high = s.list.roads()[1];
    EXPECT_FLOAT_EQ(high.extra[2], 1);
    EXPECT_GT(high.scale[1], 1);
    // The centre has to sink by half of the added depth, or the drawn deck would rise above the
    // surface that cars drive on.
    EXPECT_NEAR(high.pos[1] + high.scale[1] / 2, 0, 1e-4f);
    int posts = 0;
    // The road is 12 wide about x = 20, so its edges are 6 out; a box above the surface and more
    // than 5 out is taken for a post.
    for (const DrawInstance& b : s.list.opaque(mesh_id::Box))
        posts += b.pos[1] > 0 && std::fabs(b.pos[0] - 20) > 5;
    EXPECT_GE(posts, 4);
    ASSERT_EQ(s.list.opaque(mesh_id::Cylinder).size(), 1u);
    EXPECT_LT(s.list.opaque(mesh_id::Cylinder)[0].pos[1], -10);
}

// A shadow lies on the highest surface under its caster, away from the sun,
// lighter the higher the caster stands; none falls from far off the focus,
// from a windmill's tall sail, or with shadows off.
TEST(RenderList, ShadowsLieUnderWhatCastsThemAwayFromTheSun) {
    SceneFixture s;
    s.shape("Ground", {0, -0.5f, 100}, MeshShape::Kind::Box, {0, 1, 0, 1}, {200, 1, 200})
        .get_component<MeshShape>()
        ->surface = MeshShape::Surface::Grass;
    // Centred at 0.3 and 0.4 thick, its top is at 0.5, above the grass at 0, so both surfaces lie
    // under the car.
    s.shape("Road", {0, 0.3f, 10}, MeshShape::Kind::Box, {0.3f, 0.3f, 0.3f, 1}, {12, 0.4f, 40})
        .get_component<MeshShape>()
        ->surface = MeshShape::Surface::Road;
    s.shape("Car", {0, 1.2f, 5}, MeshShape::Kind::Car, {1, 0, 0, 1}, {1.9f, 1.3f, 4.3f});
    auto hazard = [&](const std::string& name, Vec3 at, Vec3 size) {
        s.shape(name, at, MeshShape::Kind::Box, {1, 0.5f, 0, 1}, size).get_component<MeshShape>()->surface =
            MeshShape::Surface::Hazard;
    };
    hazard("Lift", {3, 4.5f, 8}, {2, 1.6f, 1.6f});
    // Its place is within the radius of the focus, so its tall, thin shape is what leaves it out.
    // FarOff has the Lift's size and is left out by its distance of 75.
    hazard("Sail", {-5, 7.5f, 12}, {0.7f, 14, 0.7f});
    hazard("FarOff", {0, 1, 80}, {2, 1.6f, 1.6f});
    CollectOptions o;
    o.shadow_radius = 20;
    o.focus = {0, 0, 5};
    // Points toward the sun, so shadows shift the opposite way, to -x and +z.
    o.sun = Vec3{0.4f, 0.8f, -0.4f}.normalized();
    const Vec3 eye{0, 5, -10};
    Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 500) * Mat4::view(eye, Quat::euler(10, 0, 0));
    s.list.collect(s.engine.objects(), s.engine.registry().of<MeshShape>(), vp, eye, o);
    // The car and the lift, in the order they were created; the ground and the road add none.
    ASSERT_EQ(s.list.shadows().size(), 2u);
    const DrawInstance& car = s.list.shadows()[0];
    EXPECT_NEAR(car.pos[1], 0.5f + 0.03f, 1e-3f);  // on the road's top, not the grass
    EXPECT_LT(car.pos[0], 0);                      // away from the sun
    EXPECT_GT(car.pos[2], 5);
    EXPECT_GT(car.scale[0], 1.9f);
    EXPECT_GT(car.scale[2], 4.3f);
    // Measured from the middle: half of the road's 12.
    EXPECT_NEAR(car.extra[3], 6, 1e-3f);  // clipped to the road's width
    const DrawInstance& lift = s.list.shadows()[1];
    // The fourth colour component is the shadow's strength; the lift hangs at 4.5 against the
    // car's 1.2.
    EXPECT_LT(lift.color[3], car.color[3]);
    EXPECT_GT(lift.color[3], 0);
    o.shadow_radius = 0;
    s.list.collect(s.engine.objects(), s.engine.registry().of<MeshShape>(), vp, eye, o);
    EXPECT_TRUE(s.list.shadows().empty());
}

TEST(RenderList, WaterGatesAndFinishesAreZonesThatACarCanBeIn) {
    SceneFixture s;
    auto& pool = *s.shape("Pool", {0, 0, 10}, MeshShape::Kind::Box, {0, 0, 1, 0.7f}, {4, 1, 6})
                      .get_component<MeshShape>();
    pool.surface = MeshShape::Surface::Water;
    s.shape("Finish", {0, 2, 40}, MeshShape::Kind::Flag, {1, 1, 1, 1}, {12, 4, 1.5f});
    s.shape("Behind", {0, 0, -40}, MeshShape::Kind::Ring, {0, 1, 1, 0.6f}, {12, 4, 1.5f})
        .get_component<MeshShape>()
        ->surface = MeshShape::Surface::Glow;
    s.collect();
    // Zones are gathered before or apart from culling: a car may be inside one that the camera
    // does not see.
    ASSERT_EQ(s.list.zones().size(), 3u);  // out of sight still counts
    using ZK = RenderList::Zone::Kind;
    EXPECT_EQ(s.list.zones()[0].kind, ZK::Water);
    // The pool spans -2 to 2 in x and 7 to 13 in z. A point at x = 2.5 is 0.5 outside, so it
    // counts only with the margin of 0.6.
    EXPECT_TRUE(s.list.zones()[0].holds({1.5f, 0.2f, 12.5f}));
    EXPECT_FALSE(s.list.zones()[0].holds({2.5f, 0.2f, 12.5f}));
    EXPECT_TRUE(s.list.zones()[0].holds({2.5f, 0.2f, 12.5f}, 0.6f));
    // The flag shape makes a finish without any surface being set.
    EXPECT_EQ(s.list.zones()[1].kind, ZK::Finish);
    EXPECT_EQ(s.list.zones()[2].kind, ZK::Gate);
    // The pool is drawn as well as being a zone.
    EXPECT_FALSE(s.list.water().empty());
}

}  // namespace
}  // namespace bl::test
