#include <memory>

#include "app/core/app.h"
#include "platform/net/downloader.h"

namespace app {

void install_net_services(App& app) {
    bl::Engine& engine = app.engine();
    // The engine owns both the downloader and the hook, and drops the hooks
    // together with its services, so the reference never outlives its target.
    bl::Downloader& downloader = engine.provide(std::make_shared<bl::Downloader>());
    engine.add_hooks({[&downloader] { downloader.pump(); }, {}});
}

}  // namespace app
