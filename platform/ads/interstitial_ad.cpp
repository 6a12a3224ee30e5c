/*
 * Passes load, show and destroy to the network if it still exists, and turns its load result into
 * the matching event.
 */
#include "platform/ads/interstitial_ad.h"

#include "platform/ads/ad_network.h"

namespace bl::ads {

InterstitialAd::InterstitialAd(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id)
    : AdObject(std::move(network), AdKind::interstitial, serial, std::move(ad_unit_id)) {}

void InterstitialAd::load(const AdRequest& request) {
    if (auto n = network()) n->load(*this, request);
}

// False again once the state moves on to showing or closed, so another showing needs a new load.
bool InterstitialAd::is_loaded() const { return state() == AdState::loaded; }

void InterstitialAd::show() {
    if (auto n = network()) n->show(*this);
}

void InterstitialAd::destroy() {
    if (auto n = network()) n->destroy(*this);
}

void InterstitialAd::raise_load_result(bool ok, const EventArgs& args) {
    (ok ? loaded : failed_to_load).raise(shared_from_this(), args);
}

}  // namespace bl::ads
