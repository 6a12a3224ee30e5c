// The console's replays: `record FILE` writes the next level run's replay to
// FILE when the run ends, `replay FILE` makes the next level run drive from a
// replay, `watch FILE` watches one as the window does, and the query `ghost`
// tells where the best run's ghost is.
#include "app/core/replay_files.h"
#include "app/sim/console.h"
#include "game/level/ghost_car.h"
#include "game/level/replay_desk.h"
#include "platform/engine/engine.h"
#include "scenes/level_courses.h"

namespace sim {

namespace {

/// The replay a line names, fitting the courses (a course from a file in
/// play, or the one kept beside the replay), or the line fails.
app::ReplayLoad load(Console& con, const Tok& file) {
    app::App& app = con.app();
    // A replay this scenario recorded is on the disk before it is read.
    if (bl::FileShelf* shelf = app.replays().shelf()) shelf->flush();
    app::ReplayLoad l = app::load_replay(con.resolve_path(file.text), app.courses().shipped(),
                                         app.courses().from_file(), app.data_dir() / "replays");
    if (!l.replay) Console::fail(l.error);
    return l;
}

}  // namespace

void add_replay_commands(Console& c) {
    c.add_command(
        "record",
        [](Console& con, const Console::Args& a) {
            if (a.size() != 1) Console::fail("record needs FILE");
            con.app().replays().record_to(con.resolve_path(a[0].text));
        },
        true);
    c.add_command(
        "replay",
        [](Console& con, const Console::Args& a) {
            if (a.size() != 1) Console::fail("replay needs FILE");
            const app::ReplayLoad l = load(con, a[0]);
            // A course already chosen stays; one found beside the replay is played.
            const bool chosen = con.app().courses().from_file() != nullptr;
            con.app().drive_replay(*l.replay, chosen || !l.course ? nullptr : &*l.course);
        },
        true);
    // As `brisklane --replay FILE`: the level scene shows the replay being
    // watched (the scenario's store takes its level, car and controls).
    c.add_command(
        "watch",
        [](Console& con, const Console::Args& a) {
            if (a.size() != 1) Console::fail("watch needs FILE");
            const app::ReplayLoad l = load(con, a[0]);
            con.app().watch_replay(*l.replay, l.course ? &*l.course : nullptr);
        },
        true);
    c.add_query("ghost", [](Console& con, const Console::Args& a) -> std::string {
        if (!a.empty()) Console::fail("ghost takes no arguments");
        const auto& cls = con.engine().registry().of<GhostCar>();
        for (bl::Component* comp : con.engine().components_of(cls)) {
            auto* g = static_cast<GhostCar*>(comp);
            if (!g->gameObject().active_in_hierarchy()) continue;
            if (auto p = g->pose())
                return "pos=" + format_vec(p->position) + " rot=" + format_quat(p->rotation);
        }
        return "none";
    });
}

}  // namespace sim
