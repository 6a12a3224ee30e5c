#pragma once

#include <functional>
#include <optional>

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_object.h"
#include "platform/ads/ad_request.h"

namespace bl::ads {

/// A loaded rewarded interstitial, handed to the callback of the class-wide
/// load `AdNetwork::load_rewarded_interstitial`. It can be presented once; a
/// later `show` fails to present. While it is on screen the game is suspended.
class RewardedInterstitialAd final : public AdObject {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error)>;
    using RewardCallback = std::function<void(const Reward& reward)>;

    RewardedInterstitialAd(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id);

    AdEvent failed_to_present;
    AdEvent presented;
    AdEvent dismissed;
    AdEvent paid;  ///< revenue of the presentation was reported

    /// Presents the advertisement; `on_reward` runs when the player earns the reward.
    void show(RewardCallback on_reward);
};

}  // namespace bl::ads
