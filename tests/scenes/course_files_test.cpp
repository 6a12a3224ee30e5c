// The shipped course files against the tables they were written from: each
// file lays out exactly the level the table did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scenes/course_file.h"
#include "scenes/courses.h"

namespace {

using scenes::CourseMode;

// The closing slash matters: both tests append a bare file name to this.
const std::string kDir = std::string(BRISKLANE_SOURCE_DIR) + "/data/courses/";

/// The width as a person writes it: the table's 9 − 0.15 × 14 is 6.8999996 in
/// single precision, written 6.9.
float tidy(float v) { return std::round(v * 100) / 100; }

// A generator in the shape of a test: unless the variable is set it skips, so a normal run leaves
// the source tree alone. When set, it overwrites the course files, and in the default order the
// test below then reads what was just written.
TEST(ShippedCourseFiles, Write) {
    if (!std::getenv("BRISKLANE_WRITE_COURSES"))
        GTEST_SKIP() << "set BRISKLANE_WRITE_COURSES=1 to write them";
    for (CourseMode m : {CourseMode::GT, CourseMode::MR})
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            // A copy, so that tidying the width leaves the table itself as it was for the
            // comparison below.
            scenes::CourseData d = scenes::course_data(m, k);
            d.width = tidy(d.width);
            std::string text = scenes::format_course(d);
            std::string spaced;
            std::size_t at = 0;
            // Copies the text line by line, each with its newline. It relies on the last line
            // ending in one too: if find returned npos, e + 1 would wrap to 0 and the loop would
            // start over.
            while (at < text.size()) {
                std::size_t e = text.find('\n', at);
                std::string line = text.substr(at, e - at + 1);
                // A blank line before each checkpoint splits the file into sections for a human
                // reader; the course reader skips blank lines.
                if (line == "checkpoint\n") spaced += "\n";
                spaced += line;
                at = e + 1;
            }
            std::ofstream(kDir + scenes::shipped_course_file(m, k)) << spaced;
        }
}

// Compares in two stages: first the pieces as read, which must equal the table's exactly, then the
// layouts built from both, where numbers may differ by a tiny amount because the file holds a
// tidied width.
TEST(ShippedCourseFiles, LayOutAsTheTablesDid) {
    double worst = 0;
    int exact = 0;
    for (CourseMode m : {CourseMode::GT, CourseMode::MR})
        for (int k = 0; k < scenes::kLevelsPerMode; ++k) {
            const std::string file = scenes::shipped_course_file(m, k);
            scenes::CourseRead r = scenes::read_course_file(kDir + file);
            ASSERT_TRUE(r.course) << r.error;
            const scenes::CourseData& table = scenes::course_data(m, k);
            EXPECT_EQ(r.course->mode, m) << file;
            EXPECT_EQ(r.course->name, table.name) << file;
            // Fatal, because the loop below indexes both lists by the table's size; the item and
            // waypoint counts are asserted for the same reason.
            ASSERT_EQ(r.course->pieces.size(), table.pieces.size()) << file;
            for (std::size_t i = 0; i < table.pieces.size(); ++i) {
                EXPECT_EQ(r.course->pieces[i].kind, table.pieces[i].kind) << file << " piece " << i;
                EXPECT_EQ(r.course->pieces[i].a, table.pieces[i].a) << file << " piece " << i;
                EXPECT_EQ(r.course->pieces[i].b, table.pieces[i].b) << file << " piece " << i;
            }
            const scenes::CourseLayout want = scenes::layout_course(m, k);
            const scenes::CourseLayout got = scenes::layout_course(*r.course);
            ASSERT_EQ(got.items.size(), want.items.size()) << file;
            double off = 0;
            // Keeps the largest difference on a single axis, not a distance: offsets of 0.001, 0
            // and 0.002 give 0.002. It gathers over the whole course, so one number sums up each
            // file.
            auto d3 = [&](bl::Vec3 a, bl::Vec3 b) {
                off = std::max({off, double(std::fabs(a.x - b.x)), double(std::fabs(a.y - b.y)),
                                double(std::fabs(a.z - b.z))});
            };
            for (std::size_t i = 0; i < want.items.size(); ++i) {
                const auto &a = got.items[i], &b = want.items[i];
                EXPECT_EQ(a.role, b.role) << file << " " << b.name;
                EXPECT_EQ(a.name, b.name) << file;
                EXPECT_EQ(a.shape, b.shape) << file << " " << b.name;
                EXPECT_TRUE(a.color == b.color) << file << " " << b.name;
                EXPECT_EQ(a.prop, b.prop) << file << " " << b.name;
                EXPECT_EQ(a.prop_speed, b.prop_speed) << file << " " << b.name;
                EXPECT_EQ(a.piece, b.piece) << file << " " << b.name;
                d3(a.position, b.position);
                d3(a.size, b.size);
                d3(a.center, b.center);
                // The vectors here only carry numbers in threes: the rotation's four parts and the
                // prop's height range go through the same measure as positions.
                d3({a.rotation.x, a.rotation.y, a.rotation.z}, {b.rotation.x, b.rotation.y, b.rotation.z});
                d3({a.rotation.w, a.prop_min_y, a.prop_max_y}, {b.rotation.w, b.prop_min_y, b.prop_max_y});
            }
            ASSERT_EQ(got.path.waypoints.size(), want.path.waypoints.size()) << file;
            EXPECT_EQ(got.path.pieces, want.path.pieces) << file;
            for (std::size_t i = 0; i < want.path.waypoints.size(); ++i)
                d3(got.path.waypoints[i], want.path.waypoints[i]);
            EXPECT_EQ(got.path.time_limit_s, want.path.time_limit_s);
            if (off == 0) ++exact;
            else std::printf("%s: largest difference %.3g m\n", file.c_str(), off);
            worst = std::max(worst, off);
        }
    // Bit for bit, but for the one width the table computed as 6.8999996.
    EXPECT_LT(worst, 1e-5);
    // Of 38 courses one may differ in its last bits, the one whose width was rounded; a second
    // inexact course fails here even if its difference is tiny.
    EXPECT_GE(exact, 37);
    std::printf("%d of 38 courses lay out bit for bit as their tables; the largest difference is %.3g m\n",
                exact, worst);
}

}  // namespace
