/*
 * Hands loading and showing to the network, which owns the state that `is_loaded` reads. After the
 * network has ended, `show` raises nothing, not even `failed_to_show`.
 */
#include "platform/ads/rewarded_ad.h"

#include "platform/ads/ad_network.h"

namespace bl::ads {

RewardedAd::RewardedAd(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id)
    : AdObject(std::move(network), AdKind::rewarded, serial, std::move(ad_unit_id)) {}

void RewardedAd::load(const AdRequest& request) {
    if (auto n = network()) n->load(*this, request);
}

bool RewardedAd::is_loaded() const { return state() == AdState::loaded; }

void RewardedAd::show() {
    if (auto n = network()) n->show(*this);
}

// Exactly one of the two events is raised per result.
void RewardedAd::raise_load_result(bool ok, const EventArgs& args) {
    (ok ? loaded : failed_to_load).raise(shared_from_this(), args);
}

}  // namespace bl::ads
