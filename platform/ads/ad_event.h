#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ads/ad_types.h"

namespace bl::ads {

class AdObject;

/// An event handler: given the advertisement that raised the event and the
/// event's arguments.
using AdHandler = std::function<void(const std::shared_ptr<AdObject>& sender, const EventArgs& args)>;

/// One event of an advertisement object. Handlers run on the main thread, in
/// the order they were subscribed, when the ad network delivers the event.
class AdEvent {
public:
    void subscribe(AdHandler handler) { handlers_.push_back(std::move(handler)); }
    std::size_t handler_count() const { return handlers_.size(); }

    /// Runs every handler subscribed before the call (a handler may subscribe more).
    void raise(const std::shared_ptr<AdObject>& sender, const EventArgs& args) const {
        auto handlers = handlers_;
        for (auto& h : handlers)
            if (h) h(sender, args);
    }

private:
    std::vector<AdHandler> handlers_;
};

}  // namespace bl::ads
