#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/core/data_folder.h"
#include "scenes/course_file.h"
#include "scenes/courses.h"

namespace {

using scenes::CourseMode;

/// The shipped course file whose layout has the most objects.
std::filesystem::path busiest_course_file() {
    const std::filesystem::path folder = app::game_data_folder().path / "courses";
    std::filesystem::path best;
    std::size_t most = 0;
    for (CourseMode m : {CourseMode::GT, CourseMode::MR})
        for (int i = 0; i < scenes::kLevelsPerMode; ++i) {
            const auto file = folder / scenes::shipped_course_file(m, i);
            scenes::CourseRead r = scenes::read_course_file(file);
            if (!r.course) continue;
            std::size_t n = scenes::layout_course(*r.course).items.size();
            if (n > most) most = n, best = file;
        }
    return best;
}

// Goal: reading the busiest shipped course from its file and laying it out
// takes well under 1 ms.
void BM_ReadAndLayOutBusiestCourse(benchmark::State& state) {
    const std::filesystem::path file = busiest_course_file();
    if (file.empty()) {
        state.SkipWithError("no shipped course could be read");
        return;
    }
    std::size_t items = 0;
    for (auto _ : state) {
        scenes::CourseRead r = scenes::read_course_file(file);
        scenes::CourseLayout layout = scenes::layout_course(*r.course);
        items = layout.items.size();
        benchmark::DoNotOptimize(layout.items.data());
    }
    state.counters["objects"] = static_cast<double>(items);
    state.SetLabel(file.filename().string());
}
BENCHMARK(BM_ReadAndLayOutBusiestCourse)->Unit(benchmark::kMicrosecond);

// The most a course file may ask for: 1,000 pieces, here turns (each laid in
// up to 12 slabs) and obstacles, read from text and laid out.
void BM_ReadAndLayOutLargestCourse(benchmark::State& state) {
    std::string text = "brisklane-course 1\nname \"Largest\"\nmode gt\nwidth 12\n";
    for (int i = 0; i < 500; ++i) text += i % 2 ? "turn 180 40\n" : "saw 0.5\n";
    for (int i = 0; i < 500; ++i) text += i % 2 ? "straight 10\n" : "pool -0.5 30\n";
    std::size_t items = 0;
    for (auto _ : state) {
        scenes::CourseRead r = scenes::parse_course(text, "largest.course");
        scenes::CourseLayout layout = scenes::layout_course(*r.course);
        items = layout.items.size();
        benchmark::DoNotOptimize(layout.items.data());
    }
    state.counters["objects"] = static_cast<double>(items);
}
BENCHMARK(BM_ReadAndLayOutLargestCourse)->Unit(benchmark::kMillisecond);

}  // namespace
