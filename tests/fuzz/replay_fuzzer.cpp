// Feeds arbitrary bytes to the replay file reader and the ghost file reader,
// as a damaged, cut or hand-edited file could hold them: each either refuses
// them with one clean line or reads something within every limit that the
// writer gives back the same; a replay read is checked against the courses
// the game ships, which it fits or is refused by.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/data_folder.h"
#include "app/core/replay_files.h"
#include "game/level/replay.h"
#include "scenes/level_courses.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const scenes::ShippedCourses* shipped() {
    static const std::shared_ptr<const scenes::ShippedCourses> courses = [] {
        std::string why;
        return app::load_shipped_courses(why);
    }();
    return courses.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const game::ReplayRead r = game::parse_replay(bytes);
    check(r.replay.has_value() == r.error.empty());
    if (!r.replay) {
        // One line, safe to print.
        for (char c : r.error) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    } else {
        const game::Replay& rp = *r.replay;
        check(rp.steps() <= game::kMaxReplaySteps && rp.result.step == rp.steps());
        check(rp.car >= 0 && rp.car < game::kReplayCars && rp.controls >= 0 && rp.controls <= 2);
        check(rp.frame > 0 && rp.frame <= 0.1);
        for (const game::ReplayItem& it : rp.timeline)
            if (it.kind == game::ReplayItem::Kind::Steps) check(it.count >= 1);
        // What the writer makes of it reads back as the same replay.
        const std::string again = game::format_replay(rp);
        const game::ReplayRead back = game::parse_replay(again);
        check(back.replay.has_value());
        check(game::format_replay(*back.replay) == again);
        if (const scenes::ShippedCourses* s = shipped()) {
            const std::string why = app::replay_fits(rp, *s, nullptr);
            if (rp.course.kind == game::ReplayCourse::Kind::File) check(!why.empty());
        }
    }

    std::string error;
    const std::optional<game::GhostTrack> g = game::parse_ghost(bytes, error);
    check(g.has_value() == error.empty());
    if (g) check(game::format_ghost(*g) == bytes);
    return 0;
}
