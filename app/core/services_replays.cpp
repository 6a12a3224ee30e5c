#include <memory>

#include "app/core/app.h"
#include "game/level/replay_desk.h"
#include "platform/io/file_shelf.h"

namespace app {

void install_replay_services(App& app) {
    bl::Engine& engine = app.engine();
    bl::FileShelf::Options options;
    // The ghosts need the best runs; the last runs are only ever written.
    options.preload = {".best.replay", ".best.ghost", ".best.time"};
    // As the store treats its own files: a link out of the data directory is refused.
    options.root = app.data_dir();
    auto shelf = std::make_shared<bl::FileShelf>(app.data_dir() / "replays", options);
    std::weak_ptr<bl::FileShelf> weak = shelf;
    auto desk = std::make_shared<game::ReplayDesk>(std::move(shelf), &app.prefs());
    desk->set_frame_durability(app.options().frames_durable);
    std::weak_ptr<game::ReplayDesk> weak_desk = desk;
    engine.provide(std::move(desk));
    // What the replays folder had to say reaches the log on the main thread,
    // and the best times whose runs are on disk the store.
    engine.add_hooks({[weak, weak_desk, &engine] {
                          if (auto d = weak_desk.lock())
                              for (std::string& n : d->settle()) engine.log().write("Replays: " + n);
                          if (auto s = weak.lock())
                              for (std::string& n : s->drain_notes()) engine.log().write("Replays: " + n);
                      },
                      {}});
}

}  // namespace app
