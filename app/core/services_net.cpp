#include <memory>

#include "app/core/app.h"
#include "platform/engine/background.h"
#include "platform/net/downloader.h"

namespace app {

void install_net_services(App& app) {
    bl::Engine& engine = app.engine();
    // The engine owns both the downloader and the hook, and drops the hooks
    // together with its services, so the reference never outlives its target.
    bl::Downloader& downloader = engine.provide(std::make_shared<bl::Downloader>());
    engine.add_hooks({[&downloader] { downloader.pump(); }, {}});
    // Work that must not run on a frame (parsing and sifting a downloaded feed).
    bl::Background& background = engine.provide(std::make_shared<bl::Background>());
    engine.add_hooks({[&background] { background.pump(); }, {}});
}

}  // namespace app
