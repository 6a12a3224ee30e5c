/*
 * Checks the shipped courses in two forms: as plain data from layout_course, and as objects of the
 * "GamePlay" scene that the engine builds from them. The scene tests look at tags, colliders,
 * causes and car tuning; the path and layout tests redo the geometry of roads, gates, hedges and
 * obstacles from positions and rotations. Most of them loop over both modes and all level indices,
 * so a failure message carries the level's name. Course data is loaded once and shared, while each
 * scene test builds an engine of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/level/dead_zone.h"
#include "game/level/finisherscript.h"
#include "game/registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/flat_reach.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/mesh_shape.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/car_specs.h"
#include "scenes/courses.h"
#include "scenes/level_courses.h"
#include "scenes/scenes.h"
#include "tests/support/shipped_courses.h"

namespace {

using scenes::CourseMode;

const scenes::ShippedCourses& shipped() {
    // Loaded on the first call and kept until the process ends, so references into it stay valid
    // from test to test.
    static const auto courses = bl::test::shipped_courses();
    return *courses;
}

scenes::CourseLayout layout(CourseMode mode, int k) {
    return scenes::layout_course(shipped().level(mode, k));
}

struct LevelScene {
    // The order of the members matters: the engine refers to the preferences, and the scenes are
    // registered with the courses, so both are declared before it. Destruction runs the other way,
    // and the engine goes first.
    std::unique_ptr<bl::PrefStore> prefs = bl::PrefStore::in_memory();
    scenes::LevelCourses courses{bl::test::shipped_courses()};
    bl::Engine engine{game::game_registry(), *prefs};
    LevelScene() {
        engine.log().set_echo(false);
        scenes::register_game_scenes(engine, courses);
        engine.load_scene("GamePlay");
    }
    bl::SceneObject& obj(const std::string& name) {
        bl::SceneObject* o = engine.find_any(name);
        // A missing object ends the test with its name, rather than with a null dereference
        // further on.
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
};

/// Every descendant of `root`, depth first.
void descendants(bl::SceneObject& root, std::vector<bl::SceneObject*>& out) {
    // Puts a parent before its children. The root itself is not added, and what `out` already
    // holds is kept.
    for (bl::SceneObject* c : root.children()) {
        out.push_back(c);
        descendants(*c, out);
    }
}

TEST(LevelScene, BuildsWithoutErrorsWithEveryLevelAndCar) {
    LevelScene s;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(s.engine.scene_errors().empty()) << s.engine.scene_errors().front();
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            bl::SceneObject& level = s.obj(scenes::level_name(mode, k));
            EXPECT_EQ(level.parent(), nullptr);
            EXPECT_FALSE(level.active_self()) << level.name();
        }
    }
    // Here null is the expected answer, so find_any is called directly instead of obj, which
    // throws.
    EXPECT_EQ(s.engine.find_any("GT_19"), nullptr);
    EXPECT_EQ(s.engine.find_any("MR_19"), nullptr);
    bl::SceneObject& spawner = s.obj("Spawner");
    EXPECT_EQ(spawner.tag(), "Spawner");
}

TEST(LevelScene, CarsCarryTheirSpecSheetTuning) {
    LevelScene s;
    for (std::size_t k = 0; k < scenes::kCarSpecs.size(); ++k) {
        const scenes::CarSpec& spec = scenes::kCarSpecs[k];
        bl::SceneObject& car = s.obj("Car_" + std::to_string(k));
        EXPECT_EQ(car.tag(), "Player");
        EXPECT_EQ(car.active_self(), k == 0);  // "CarID" absent: car 0 is chosen
        auto* vc = car.get_component<bl::VehicleController>();
        ASSERT_NE(vc, nullptr);
        EXPECT_FLOAT_EQ(vc->maxMotorTorque, spec.maxMotorTorque);
        // The sheet gives km/h and the controller takes metres per second: 180 km/h becomes 50.
        EXPECT_FLOAT_EQ(vc->topSpeed, spec.top_speed_kmh / 3.6f);
        EXPECT_FLOAT_EQ(vc->grip, spec.grip);
        EXPECT_FLOAT_EQ(vc->maxSteerAngle, spec.maxSteerAngle);
        auto* shape = car.get_component<bl::MeshShape>();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->kind, bl::MeshShape::Kind::Car);
        // The variant is the car's index in kCarSpecs; the display cars at the finish are numbered
        // the same way.
        EXPECT_EQ(shape->variant, static_cast<int>(k));
        EXPECT_NE(car.get_component<bl::Rigidbody>(), nullptr);
        EXPECT_NE(car.get_component<bl::BoxCollider>(), nullptr);
        // The first car has no predecessor to compare with.
        if (k == 0) continue;
        // Each car of the showroom is better than the one before it.
        const scenes::CarSpec& prev = scenes::kCarSpecs[k - 1];
        // Torque, top speed and acceleration must improve strictly from car to car, while handling
        // and grip may stay equal. Colours need to differ only between neighbours.
        EXPECT_GT(spec.maxMotorTorque, prev.maxMotorTorque) << spec.name;
        EXPECT_GT(spec.top_speed_kmh, prev.top_speed_kmh) << spec.name;
        EXPECT_LT(spec.accel_0_100_s, prev.accel_0_100_s) << spec.name;
        EXPECT_GE(spec.handling, prev.handling) << spec.name;
        EXPECT_GE(spec.grip, prev.grip) << spec.name;
        EXPECT_FALSE(spec.color == prev.color) << spec.name;
    }
}

TEST(LevelScene, EveryCourseHasItsTaggedPiecesAndFinish) {
    LevelScene s;
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            const std::string name = scenes::level_name(mode, k);
            std::vector<bl::SceneObject*> all;
            descendants(s.obj(name), all);
            int checkpoints = 0, dead = 0, hurdles = 0, finishes = 0, placers = 0, floors = 0, edges = 0;
            for (bl::SceneObject* o : all) {
                auto* box = o->get_component<bl::BoxCollider>();
                const std::string& tag = o->tag();
                // The world's floor is a dead zone without a volume: everything below
                // it; so is the end of a GT level's ground: everything beyond it.
                auto* floor = o->get_component<WorldFloor>();
                auto* edge = o->get_component<WorldEdge>();
                // A comparison adds 1 when it holds and 0 when not; the tag counts further down
                // work the same way.
                floors += floor != nullptr;
                edges += edge != nullptr;
                if (floor || edge) {
                    EXPECT_EQ(tag, "Dead") << o->name();
                    ASSERT_NE(o->get_component<DeadZone>(), nullptr) << o->name();
                    EXPECT_EQ(o->get_component<DeadZone>()->cause, floor ? "FELL OFF" : "OUT OF BOUNDS")
                        << o->name();
                    // Floor and edge have no box at all, which is why they are handled ahead of
                    // the branch that demands a trigger box for the other tagged objects.
                    EXPECT_EQ(box, nullptr) << o->name();
                } else if (tag == "CheckPoint" || tag == "Dead" || tag == "Finish") {
                    EXPECT_TRUE(box && box->isTrigger) << o->name();
                }
                // Water is a surface, level with the road, and says so.
                if (auto* shape = o->get_component<bl::MeshShape>();
                    shape && shape->kind == bl::MeshShape::Kind::Water) {
                    EXPECT_EQ(tag, "Dead") << o->name();
                    EXPECT_LT(shape->size.y, 0.1f) << o->name();
                    ASSERT_NE(o->get_component<DeadZone>(), nullptr) << o->name();
                    EXPECT_EQ(o->get_component<DeadZone>()->cause, "IN THE WATER") << o->name();
                }
                // Obstacles and the finish gate's pillars are solid.
                if (tag == "Hurdle" || o->name().find("FinishPillar") != std::string::npos) {
                    // Pillars are recognised by name. The box must exist and must not be a
                    // trigger, or cars would pass through.
                    EXPECT_TRUE(box && !box->isTrigger) << o->name();
                }
                if (box) {
                    // A saw's box stands still while its blade, a child, spins.
                    bl::SceneObject* blade = s.engine.find_any(o->name() + "_Blade");
                    // A box with nothing drawn for it would be an invisible obstacle. The blade is
                    // looked up by name in the whole scene, so the parent check keeps one that
                    // belongs to another object from counting.
                    const bool shown =
                        o->get_component<bl::MeshShape>() ||
                        (blade && blade->parent() == o && blade->get_component<bl::MeshShape>());
                    EXPECT_TRUE(shown) << o->name();
                }
                checkpoints += tag == "CheckPoint";
                dead += tag == "Dead";
                hurdles += tag == "Hurdle";
                placers += o->name() == "CarPlacer";
                if (o->tag() != "Finish") continue;
                ++finishes;
                auto* fin = o->get_component<Finisherscript>();
                ASSERT_NE(fin, nullptr) << name;
                // Asserted before the loop, which indexes nine entries.
                ASSERT_EQ(fin->DummyCars.size(), 9u) << name;
                for (std::size_t d = 0; d < 9; ++d) {
                    EXPECT_EQ(fin->DummyCars[d]->name(), name + "_Display_" + std::to_string(d));
                    // Display car d must show car d, so the order of the list is part of the rule
                    // and not just its length.
                    EXPECT_EQ(fin->DummyCars[d]->get_component<bl::MeshShape>()->variant,
                              static_cast<int>(d));
                }
                ASSERT_NE(fin->cam, nullptr);
                // The finish camera hangs directly under its own level's root, not under another
                // level's.
                EXPECT_EQ(fin->cam->parent()->name(), name);
            }
            EXPECT_GE(checkpoints, 1) << name;
            EXPECT_GE(dead, 1) << name;
            EXPECT_GE(hurdles, 1) << name;
            EXPECT_EQ(finishes, 1) << name;
            EXPECT_EQ(placers, 1) << name;
            EXPECT_EQ(floors, 1) << name;
            // Only GT levels have an end to their ground; in MR levels the floor below is the only
            // one of these two zones.
            EXPECT_EQ(edges, mode == CourseMode::GT ? 1 : 0) << name;
        }
    }
}

TEST(CoursePath, RunsFromTheStartThroughEveryCheckpointPastTheFinish) {
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            const std::string name = scenes::level_name(mode, k);
            // The leading :: reaches the helper function, which the local variable of the same
            // name hides.
            scenes::CourseLayout layout = ::layout(mode, k);
            const auto& wp = layout.path.waypoints;
            // Three is the least that can hold the start, the finish and the point on the run-out
            // after it. It also makes the size() - 2 below valid.
            ASSERT_GE(wp.size(), 3u) << name;
            EXPECT_EQ(wp.front(), (bl::Vec3{0, 0, 0})) << name;
            EXPECT_FLOAT_EQ(layout.path.time_limit_s, 59) << name;
            // Pieces run parallel to the waypoints, one entry for each.
            EXPECT_EQ(layout.path.pieces.size(), wp.size());
            for (std::size_t i = 1; i < wp.size(); ++i)
                EXPECT_LT((wp[i] - wp[i - 1]).length(), 80.0f) << name << " waypoint " << i;
            // The path passes through each gate (anywhere across it), in path order, the finish last.
            std::size_t at = 0;
            for (const auto& it : layout.items) {
                using R = scenes::CourseItem::Role;
                if (it.role != R::Checkpoint && it.role != R::Finish) continue;
                // Gates are placed at the start position's height above the road, while waypoints
                // lie on the road itself, so that height is taken off before comparing.
                bl::Vec3 road = it.position - bl::Vec3{0, scenes::kStartPosition.y, 0};
                auto in_gate = [&](bl::Vec3 p) {
                    // The inverse rotation turns the offset into the gate's own axes: x across the
                    // road, z along it. A gate 10 wide accepts x from -5 to 5, but only within
                    // 0.01 of its plane.
                    bl::Vec3 local = it.rotation.conjugate().rotate(p - road);
                    return std::abs(local.x) <= it.size.x / 2 && std::abs(local.z) <= 0.01f &&
                           std::abs(local.y) < 0.01f;
                };
                // The search goes on from the last gate's waypoint, so a gate that lies earlier on
                // the path than its predecessor is not found and fails.
                std::size_t found = at;
                while (found < wp.size() && !in_gate(wp[found])) ++found;
                ASSERT_LT(found, wp.size()) << name << " gate " << it.name << " is off the path";
                at = found;
                if (it.role == R::Finish) {
                    // The finish takes the next-to-last waypoint, which leaves exactly one beyond
                    // it.
                    EXPECT_EQ(found, wp.size() - 2) << name;
                }
            }
            // The last waypoint lies beyond the finish line, on the run-out.
            EXPECT_GT((wp.back() - wp[wp.size() - 2]).length(), 5.0f) << name;
        }
    }
}

// Drawn as laid out, each road piece's corners meet the next piece's: its
// ends are cut along the bend, so neither a gap nor an overlap shows at the
// outer or the inner edge; and the markings carry on from piece to piece.
TEST(CourseLayout, RoadPiecesMeetEdgeToEdgeThroughEveryBend) {
    using R = scenes::CourseItem::Role;
    constexpr float kPi = 3.14159265358979f;
    // Counts the joints really compared, so that the test cannot pass by finding none.
    int bends = 0;
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            scenes::CourseLayout layout = ::layout(mode, k);
            // Starts anew for each course, so the last piece of one is not matched with the first
            // of the next.
            const scenes::CourseItem* prev = nullptr;
            // The corner of a drawn piece at its end (+1) or start (-1), on the left (-1) or right (+1) edge.
            auto corner = [&](const scenes::CourseItem& it, float end, float side) {
                const float x = side * it.size.x / 2;
                // Each end is cut at half the mitre angle. For a piece 10 wide and 20 long with a
                // mitre of 90 degrees, the tangent is 1: the right edge runs from -5 to 5 along
                // the piece and the left edge from -15 to 15.
                const float t = std::tan(it.mitre * 0.5f * kPi / 180.0f);
                const float z = end * (it.size.z / 2 - x * t);
                // Half the height lifts the corner to the top surface, where a gap would show.
                return it.position + it.rotation.rotate({x, it.size.y / 2, z});
            };
            for (const auto& it : layout.items) {
                // Other items may stand between two road pieces in the list; skipping them leaves
                // `prev` at the last road piece.
                if (it.role != R::Road) continue;
                // Never longer than the collider but for the hair that closes a crack.
                EXPECT_GT(it.size.z, 0) << scenes::level_name(mode, k) << " " << it.name;
                EXPECT_LE(it.size.z, it.collider_size.z + 0.021f)
                    << scenes::level_name(mode, k) << " " << it.name;
                // Joints where either piece has no mitre are left out, as the corner comparison is
                // meant for bends.
                if (prev && prev->mitre != 0 && it.mitre != 0) {
                    ++bends;
                    for (float side : {-1.0f, 1.0f})
                        EXPECT_LT((corner(*prev, 1, side) - corner(it, -1, side)).length(), 0.03f)
                            << scenes::level_name(mode, k) << " " << prev->name << " to " << it.name;
                    // The distance along the course grows by the drawn length of the previous
                    // piece, which is what lets the markings carry on without a jump.
                    EXPECT_NEAR(it.along - prev->along, prev->size.z, 0.05f)
                        << scenes::level_name(mode, k) << " " << it.name;
                }
                prev = &it;
            }
        }
    }
    EXPECT_GT(bends, 100);
}

TEST(CourseLayout, GatesReachUpHighPillarsStandOffTheRoadAndTheFloorLiesJustBelow) {
    using R = scenes::CourseItem::Role;
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            const std::string name = scenes::level_name(mode, k);
            const scenes::CourseLayout laid = layout(mode, k);
            const float width = shipped().level(mode, k).width;
            // Starting from 0 hides nothing, because the path begins at height 0, as the path test
            // above checks.
            float lowest = 0;
            for (const bl::Vec3& w : laid.path.waypoints) lowest = std::min(lowest, w.y);
            int pillars = 0, floors = 0;
            bl::Vec3 finish;
            // A pass of its own finds the finish first, so the pillar check does not depend on the
            // order of the items.
            for (const auto& it : laid.items)
                if (it.role == R::Finish) finish = it.position - bl::Vec3{0, scenes::kStartPosition.y, 0};
            for (const auto& it : laid.items) {
                if (it.role == R::Finish || it.role == R::Checkpoint) {
                    // From under the road to higher than any jump flies: a car in the air counts.
                    const float road = it.position.y - scenes::kStartPosition.y;
                    // The collider has its own centre and size, apart from the item's. A centre 15
                    // up and a height of 40 reach from 5 below the item's position to 35 above it.
                    const float bottom = it.position.y + it.collider_center.y - it.collider_size.y / 2;
                    const float top = it.position.y + it.collider_center.y + it.collider_size.y / 2;
                    EXPECT_LT(bottom, road) << name << " " << it.name;
                    EXPECT_GT(top, road + 30) << name << " " << it.name;
                    EXPECT_GE(it.collider_size.x, width) << name << " " << it.name;
                }
                if (it.role == R::Pillar) {
                    ++pillars;
                    // Measured from the finish in the pillar's own axes, so x is the distance
                    // across the road whatever way the course is heading there.
                    bl::Vec3 local = it.rotation.conjugate().rotate(it.position - finish);
                    // The pillar's inner face must clear the road, while its centre stays within 1
                    // of the road's edge. On a road 10 wide, a pillar 1 thick needs its centre
                    // between 5.49 and 6 from the middle.
                    EXPECT_GT(std::abs(local.x) - it.size.x / 2, width / 2 - 0.01f) << name << " " << it.name;
                    EXPECT_LT(std::abs(local.x), width / 2 + 1) << name << " " << it.name;
                    EXPECT_GT(it.size.y, 4) << name;
                }
                if (it.role == R::Void) {
                    ++floors;
                    // The floor lies between 2 and 6 under the lowest waypoint. With a lowest
                    // point of -3, it must be between -5 and -9.
                    EXPECT_LT(it.position.y, lowest - 2) << name;
                    EXPECT_GT(it.position.y, lowest - 6) << name;
                }
                if (it.cause == "IN THE WATER") {
                    // A surface on the road (GT roads and their water lie at height 0).
                    EXPECT_NEAR(it.position.y + it.center.y, 0, 0.05f) << name << " " << it.name;
                }
            }
            EXPECT_EQ(pillars, 2) << name;
            EXPECT_EQ(floors, 1) << name;
        }
    }
}

// A GT level's ground ends 30 m beyond the road's edges, all along the road
// and round its ends: the whole road lies inside, and out there, wherever no
// other part of the road is near, a solid hedge stands just beyond.
TEST(CourseLayout, TheGroundEndsAtAHedgeAllRoundTheRoad) {
    using R = scenes::CourseItem::Role;
    for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
        const std::string name = scenes::level_name(CourseMode::GT, k);
        const scenes::CourseLayout laid = layout(CourseMode::GT, k);
        const float width = shipped().level(CourseMode::GT, k).width;
        // Points into the items of `laid`, as the hedge list does, so the layout has to stay
        // unchanged while they are used.
        const scenes::CourseItem* edge = nullptr;
        std::vector<const scenes::CourseItem*> hedges;
        for (const auto& it : laid.items) {
            if (it.role == R::Edge) edge = &it;
            if (it.role == R::Hedge) hedges.push_back(&it);
        }
        ASSERT_NE(edge, nullptr) << name;
        // Measured from the middle of the road: on a road 12 wide the ground reaches 36 out.
        EXPECT_FLOAT_EQ(edge->edge_reach, width / 2 + 30) << name;
        const bl::FlatReach inside(edge->edge_line, edge->edge_reach);
        for (const bl::Vec3& w : laid.path.waypoints) EXPECT_TRUE(inside.within(w)) << name;
        for (const auto& it : laid.items) {
            if (it.role == R::Road) {
                EXPECT_TRUE(inside.within(it.position)) << name << " " << it.name;
            }
        }
        for (const auto* h : hedges) EXPECT_FALSE(inside.within(h->position)) << name << " " << h->name;
        // Out from every stretch of the road, both sides and past both ends.
        auto in_a_hedge = [&](bl::Vec3 p) {
            for (const auto* h : hedges) {
                // Tested in the hedge's own axes with 0.2 of slack on each side, so a probe right
                // at a seam between two hedges still counts. Height is ignored.
                const bl::Vec3 local = h->rotation.conjugate().rotate(p - h->position);
                if (std::abs(local.x) <= h->size.x / 2 + 0.2f && std::abs(local.z) <= h->size.z / 2 + 0.2f)
                    return true;
            }
            return false;
        };
        const std::vector<bl::Vec3>& line = edge->edge_line;
        const float out = edge->edge_reach + 2.5f;
        // The probes lie 2.5 past the edge, and this reach ends half a unit short of them. A
        // probe's own stretch therefore does not rule it out, but a closer stretch does.
        const bl::FlatReach near(line, out - 0.5f);
        int probes = 0;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const bl::Vec3 d = bl::Vec3{line[i + 1].x - line[i].x, 0, line[i + 1].z - line[i].z}.normalized();
            // The direction turned a quarter in the plane: heading along z, (0, 0, 1), gives the
            // side vector (1, 0, 0).
            const bl::Vec3 m = (line[i] + line[i + 1]) * 0.5f, n{d.z, 0, -d.x};
            std::vector<bl::Vec3> at = {m + n * out, m - n * out};
            // The last stretch has no next one to form a bend with.
            if (i + 2 < line.size()) {
                // Round the outside of each bend too, where the next stretch turns.
                const bl::Vec3 e =
                    bl::Vec3{line[i + 2].x - line[i + 1].x, 0, line[i + 2].z - line[i + 1].z}.normalized();
                // Halfway between the side vectors of the two stretches, so one probe falls
                // outside the bend and one inside. On a road 12 wide, with long stretches and a 30
                // degree bend, the inner probe is about 37.2 from the road line, less than the 38
                // of `near`, and is skipped.
                const bl::Vec3 b = (n + bl::Vec3{e.z, 0, -e.x}).normalized();
                at.push_back(line[i + 1] + b * out);
                at.push_back(line[i + 1] - b * out);
            }
            // Past the start, going backwards; the line after does the same beyond the far end.
            if (i == 0) at.push_back(line[0] - d * out);
            if (i + 2 == line.size()) at.push_back(line[i + 1] + d * out);
            for (bl::Vec3 p : at) {
                if (near.within(p)) continue;  // inside a bend, nearer another stretch
                ++probes;
                EXPECT_TRUE(in_a_hedge(p)) << name << ": no hedge at " << p.x << ", " << p.z;
            }
        }
        // Makes sure that enough probes were left after the skipping for the hedge check to mean
        // something.
        EXPECT_GT(probes, 4) << name;
    }
}

TEST(CoursePath, TakesTheLaneEveryObstacleAndPoolLeavesOpen) {
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            scenes::CourseLayout layout = ::layout(mode, k);
            for (const auto& it : layout.items) {
                // Of the dead zones, only those whose name begins with "Pool" count here. Others,
                // such as the floor under the course, are not obstacles to steer round.
                bool pool = it.role == scenes::CourseItem::Role::Dead && it.name.rfind("Pool", 0) == 0;
                // A turning bar's box, as laid out, spans the disc it sweeps across the road.
                bool hurdle = it.role == scenes::CourseItem::Role::Hurdle;
                if (!pool && !hurdle) continue;
                for (bl::Vec3 wp : layout.path.waypoints) {
                    bl::Vec3 local = it.rotation.conjugate().rotate(wp - it.position);
                    // The margins leave room around a waypoint: 0.9 across and 0.5 along. An
                    // obstacle 2 wide and 1 long rules out points less than 1.9 to the side and,
                    // at the same time, less than 1 along.
                    bool inside =
                        std::abs(local.x) < it.size.x / 2 + 0.9f && std::abs(local.z) < it.size.z / 2 + 0.5f;
                    EXPECT_FALSE(inside) << scenes::level_name(mode, k) << " " << it.name << " at (" << wp.x
                                         << ", " << wp.z << ")";
                }
            }
        }
    }
}

TEST(CoursePath, LaterCoursesAreNarrowerAndBusier) {
    for (CourseMode mode : {CourseMode::GT, CourseMode::MR}) {
        auto props = [&](int k) {
            int n = 0;
            // Counts what is not plain road or a checkpoint, so a kind of piece added later counts
            // as a hazard until it is listed here.
            for (const auto& p : shipped().level(mode, k).pieces)
                n += p.kind != scenes::Piece::Kind::Straight && p.kind != scenes::Piece::Kind::Turn &&
                     p.kind != scenes::Piece::Kind::Slope && p.kind != scenes::Piece::Kind::Checkpoint;
            return n;
        };
        // The tightest bend's radius (metres), none at all for a course without one.
        auto tightest = [&](int k) {
            // The large start value stands for no bend, so a later level without any turn fails
            // the comparison with the first level below.
            float r = 1e9f;
            for (const auto& p : shipped().level(mode, k).pieces)
                if (p.kind == scenes::Piece::Kind::Turn) r = std::min(r, p.b);
            return r;
        };
        for (int k = 1; k < scenes::kLevelsPerMode; ++k) {
            // Width shrinks strictly from each level to the next, whereas bends and hazards are
            // compared with the first level only.
            EXPECT_LT(shipped().level(mode, k).width, shipped().level(mode, k - 1).width);
            // The first level is the gentlest: no bend as tight, no more hazards.
            EXPECT_LT(tightest(k), tightest(0)) << k;
            EXPECT_LE(props(0), props(k)) << k;
        }
        // The hazard count need not rise at each step; these pairs check that it does so over the
        // longer run.
        EXPECT_GT(props(18), props(0));
        EXPECT_GT(props(12), props(3));
    }
}

}  // namespace
