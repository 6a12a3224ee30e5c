#include <memory>

#include "app/core/app.h"
#include "game/level/replay_desk.h"
#include "platform/io/file_shelf.h"

namespace app {

void install_replay_services(App& app) {
    bl::Engine& engine = app.engine();
    bl::FileShelf::Options options;
    // The ghosts need the best runs; the last runs are only ever written.
    options.preload = {".best.replay", ".best.ghost"};
    // As the store treats its own files: a link out of the data directory is refused.
    options.root = app.data_dir();
    auto shelf = std::make_shared<bl::FileShelf>(app.data_dir() / "replays", options);
    std::weak_ptr<bl::FileShelf> weak = shelf;
    engine.provide(std::make_shared<game::ReplayDesk>(std::move(shelf)));
    // What the replays folder had to say reaches the log on the main thread.
    engine.add_hooks({[weak, &engine] {
                          if (auto s = weak.lock())
                              for (std::string& n : s->drain_notes()) engine.log().write("Replays: " + n);
                      },
                      {}});
}

}  // namespace app
