#include <memory>

#include "app/core/app.h"
#include "platform/ads/ad_network.h"

namespace app {

void install_ads_services(App& app) {
    bl::Engine& engine = app.engine();
    auto network = std::make_shared<bl::ads::AdNetwork>(engine, app.options().seed);
    // A window shows advertisements that take a while to arrive; the console's
    // network fills every load one frame later until a scenario says otherwise.
    if (app.options().interactive) network->settings.fill = bl::ads::AdNetwork::FillMode::simulated;
    std::weak_ptr<bl::ads::AdNetwork> weak = network;
    engine.provide(std::move(network));
    engine.add_hooks({[weak] {
                          if (auto n = weak.lock()) n->pump();
                      },
                      {}});
}

}  // namespace app
