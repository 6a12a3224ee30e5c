#pragma once

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_object.h"
#include "platform/ads/ad_request.h"

namespace bl::ads {

/// A full-screen advertisement shown between screens. Made by
/// `AdNetwork::create_interstitial`. While it is on screen the game is suspended.
class InterstitialAd final : public AdObject {
public:
    InterstitialAd(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id);

    AdEvent loaded;
    AdEvent failed_to_load;
    AdEvent opening;
    AdEvent closed;

    /// Asks the network for an advertisement; `loaded` or `failed_to_load` follows.
    void load(const AdRequest& request);
    /// True once a load has completed and the advertisement has not been shown.
    bool is_loaded() const;
    /// Puts a loaded advertisement on screen (`opening`); does nothing otherwise.
    void show();
    /// Ends the object: no event follows, later calls do nothing.
    void destroy();

private:
    void raise_load_result(bool ok, const EventArgs& args) override;
};

}  // namespace bl::ads
