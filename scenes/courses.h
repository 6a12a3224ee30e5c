#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

namespace scenes {

/// The two modes of levels; each has `kLevelsPerMode` courses, index 0 to 18.
enum class CourseMode { GT, MR };
inline constexpr int kLevelsPerMode = 19;

/// What an autopilot needs of a course: the centre line at the height of the
/// road surface (world metres), from the start spot through every checkpoint
/// and the finish line to a point on the run-out beyond it, stepping aside past
/// obstacles and pools (every obstacle leaves a lane open; the path takes it),
/// and the level clock it has to beat.
struct CoursePath {
    std::vector<bl::Vec3> waypoints;
    /// For each waypoint, the piece that laid it (an index into the course's
    /// pieces): -1 for the start pad, the number of pieces for the finish.
    std::vector<int> pieces;
    float time_limit_s = 59;  ///< seconds of game time
};

/// One piece of a course, laid along the path in order. Lengths in metres,
/// angles in degrees; obstacle pieces stand at the current point and do not
/// move it on.
struct Piece {
    enum class Kind {
        Straight,    ///< a: length
        Slope,       ///< a: length along the ground, b: rise (negative: down)
        Turn,        ///< a: degrees (positive: right), b: radius
        Gap,         ///< a: length of the jump, b: height of the landing relative to the take-off
        Checkpoint,  ///< a gate; passing it moves the respawn point here
        Block,       ///< a: lateral place, -1 left edge .. 1 right edge; a fixed obstacle
        Saw,         ///< a: lateral place; a spinning saw blade
        Sweeper,  ///< a: degrees per second, b: side (-1 left, 1 right); a bar turning flat, pivoting at that
                  ///< edge
        Windmill,  ///< a: degrees per second, b: side; a bar turning upright across the road, pivoting at
                   ///< that edge
        Lift,      ///< a: lateral place, b: degrees of phase per second; a block bobbing up and down
        Pool,      ///< a: lateral place, b: length; a pool that ends the attempt (a dead zone)
    };
    Kind kind = Kind::Straight;
    float a = 0;
    float b = 0;
    int line = 0;  ///< the line of its course file that holds it (0: none)
};

/// The word that names a kind of piece in a course file ("straight", "gap").
std::string_view piece_word(Piece::Kind kind);

/// A course: its name, mode, road width and pieces (the start pad and the
/// finish with its run-out are added by the layout).
struct CourseData {
    std::string name;
    CourseMode mode = CourseMode::GT;
    float width = 12;  ///< metres
    std::vector<Piece> pieces;
};

/// One object of a laid-out course, in the level's (world) frame.
struct CourseItem {
    enum class Role {
        Road,
        Ground,
        Checkpoint,
        Dead,
        Hurdle,
        Finish,
        CarPlacer,
        FinishCam,
        Pillar,   ///< solid, and no obstacle: a car bumps into it
        Void,     ///< the level's floor: a car below `position.y` has left the world (a dead zone)
        Scenery,  ///< seen, never touched
        Hedge,    ///< solid, and no obstacle: where the ground ends, a car bumps into it
        /// The end of the playable ground: a car farther than `edge_reach` from
        /// the road's centre line `edge_line`, seen from above, has left it (a dead zone)
        Edge,
    };
    Role role = Role::Road;
    std::string name;  ///< unique within the level ("Road_3"); the scene prefixes the level name
    bl::Vec3 position;
    bl::Quat rotation;
    bl::Vec3 size{1, 1, 1};  ///< shape extents (metres); the collider's too unless `collider_size` is set
    bl::Vec3 center;  ///< shape offset in the object's frame; the collider's unless `collider_size` is set
    bl::Vec3 collider_size;  ///< when not zero, the collider's own extents (a gate that reaches up high, a
                             ///< road piece that overlaps the next)
    bl::Vec3 collider_center;
    int shape = 0;  ///< bl::MeshShape::Kind as int
    bl::Color color;
    int surface = 0;    ///< bl::MeshShape::Surface as int
    float mitre = 0;    ///< degrees between a road piece's end faces (positive: bending right)
    float along = 0;    ///< metres of road before this piece
    std::string cause;  ///< a dead zone's: what the player reads when it ends the attempt
    // A moving prop: its class and settings ("" for none).
    std::string prop;                      ///< "SawScript", "RotatorY", "RotatorZ" or "UpDown"
    float prop_speed = 0;                  ///< RotatorY/Z degrees per second; UpDown phase degrees per second
    float prop_min_y = 0, prop_max_y = 0;  ///< UpDown heights (world metres)
    /// The piece that placed it (an index into the course's pieces); -1 for
    /// the start pad, the finish and the surroundings.
    int piece = -1;
    std::vector<bl::Vec3> edge_line;  ///< an edge's: the road's centre line, start to run-out
    float edge_reach = 0;             ///< an edge's: metres from it that a car may go
};

/// A course laid out in space: every object and the path through it.
struct CourseLayout {
    std::vector<CourseItem> items;
    CoursePath path;
};
/// Lays out a course (a shipped one or one read from a file).
CourseLayout layout_course(const CourseData& course);

/// Sixteen hexadecimal digits that change with anything of a laid-out course
/// that the car can meet or that decides a run: every object's place, size,
/// role and motion, and the level clock (not the colours or the path the
/// autopilot follows). A replay names the layout it was driven on by it.
std::string layout_hash(const CourseLayout& layout);

/// The level object's name: "GT_0".."GT_18", "MR_0".."MR_18".
std::string level_name(CourseMode mode, int index);

/// Where the car starts every level: the spawner's pose (world).
inline constexpr bl::Vec3 kStartPosition{0, 0.8f, 0};

}  // namespace scenes
