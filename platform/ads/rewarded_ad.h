#pragma once

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_object.h"
#include "platform/ads/ad_request.h"

namespace bl::ads {

/// A full-screen advertisement that grants a reward once watched. Made by
/// `AdNetwork::create_rewarded`. Of one showing, `user_earned_reward` always
/// comes before `closed`. While it is on screen the game is suspended.
class RewardedAd final : public AdObject {
public:
    RewardedAd(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id);

    AdEvent loaded;
    AdEvent failed_to_load;
    AdEvent opening;
    AdEvent failed_to_show;
    AdEvent user_earned_reward;  ///< the reward is in the network's `Reward`; args carry no message
    AdEvent closed;

    void load(const AdRequest& request);
    bool is_loaded() const;
    /// Puts a loaded advertisement on screen (`opening`); otherwise `failed_to_show` follows.
    void show();

private:
    void raise_load_result(bool ok, const EventArgs& args) override;
};

}  // namespace bl::ads
