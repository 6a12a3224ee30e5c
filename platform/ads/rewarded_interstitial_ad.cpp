#include "platform/ads/rewarded_interstitial_ad.h"

#include "platform/ads/ad_network.h"

namespace bl::ads {

RewardedInterstitialAd::RewardedInterstitialAd(AdKey, std::weak_ptr<AdNetwork> network, int serial,
                                               std::string ad_unit_id)
    : AdObject(std::move(network), AdKind::rewarded_interstitial, serial, std::move(ad_unit_id)) {
    // A rewarded interstitial exists only once its class-wide load has succeeded.
}

void RewardedInterstitialAd::show(RewardCallback on_reward) {
    if (auto n = network()) n->show(*this, std::move(on_reward));
}

}  // namespace bl::ads
