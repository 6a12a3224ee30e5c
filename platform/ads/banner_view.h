#pragma once

#include <optional>

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_object.h"
#include "platform/ads/ad_request.h"

namespace bl::ads {

/// A banner on screen, anchored or at a custom position. Made by
/// `AdNetwork::create_banner`. A banner is visible from its creation: it shows
/// as soon as it has loaded, until it is hidden. State `showing` means loaded
/// and visible, `loaded` loaded and hidden.
class BannerView final : public AdObject {
public:
    BannerView(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id, AdSize size,
               std::optional<AdPosition> anchor, int x, int y);

    AdEvent loaded;
    AdEvent failed_to_load;
    AdEvent opening;  ///< the player tapped the banner and its overlay opened
    AdEvent closed;   ///< the overlay closed and the player is back in the game

    void load(const AdRequest& request);
    /// Puts the banner back on screen; no new request is made.
    void show();
    /// Takes the banner off screen; it stays loaded.
    void hide();
    /// Removes the banner. Calls on a destroyed banner do nothing.
    void destroy();

    AdSize size() const { return size_; }
    /// The anchored position, or none for a banner at a custom x, y.
    std::optional<AdPosition> anchor() const { return anchor_; }
    /// Custom position in the SDK's pixels (top left of the banner); 0 when anchored.
    int x() const { return x_; }
    int y() const { return y_; }
    bool visible() const { return visible_; }

private:
    friend class AdNetwork;
    void raise_load_result(bool ok, const EventArgs& args) override;

    AdSize size_;
    std::optional<AdPosition> anchor_;
    int x_ = 0;
    int y_ = 0;
    bool visible_ = true;
};

}  // namespace bl::ads
