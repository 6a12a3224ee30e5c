/*
 * Forwards the game's banner calls to the network, which changes the state and reports load
 * results back through `raise_load_result`. Locking the weak pointer keeps the network alive
 * during a call; once it has ended, calls do nothing.
 */
#include "platform/ads/banner_view.h"

#include "platform/ads/ad_network.h"

namespace bl::ads {

BannerView::BannerView(AdKey, std::weak_ptr<AdNetwork> network, int serial, std::string ad_unit_id,
                       AdSize size, std::optional<AdPosition> anchor, int x, int y)
    : AdObject(std::move(network), AdKind::banner, serial, std::move(ad_unit_id)),
      size_(size),
      anchor_(anchor),
      x_(x),
      y_(y) {}

void BannerView::load(const AdRequest& request) {
    if (auto n = network()) n->load(*this, request);
}

void BannerView::show() {
    if (auto n = network()) n->set_visible(*this, true);
}

void BannerView::hide() {
    if (auto n = network()) n->set_visible(*this, false);
}

void BannerView::destroy() {
    if (auto n = network()) n->destroy(*this);
}

// `shared_from_this` throws unless a shared pointer owns the banner.
void BannerView::raise_load_result(bool ok, const EventArgs& args) {
    (ok ? loaded : failed_to_load).raise(shared_from_this(), args);
}

}  // namespace bl::ads
