// Every level of both modes, as test parameters named after the level.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scenes/courses.h"

namespace bl::test {

struct Level {
    scenes::CourseMode mode;
    int index;
};
// Test names and ctest listings show the level, not its bytes.
inline void PrintTo(const Level& l, std::ostream* os) { *os << scenes::level_name(l.mode, l.index); }

inline std::string level_test_name(const testing::TestParamInfo<Level>& p) {
    return scenes::level_name(p.param.mode, p.param.index);
}

inline std::vector<Level> all_levels() {
    std::vector<Level> out;
    for (scenes::CourseMode m : {scenes::CourseMode::GT, scenes::CourseMode::MR})
        for (int i = 0; i < scenes::kLevelsPerMode; ++i) out.push_back({m, i});
    return out;
}

}  // namespace bl::test
