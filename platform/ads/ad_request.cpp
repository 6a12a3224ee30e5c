/*
 * Extras gather in a builder and are copied into the request by `build`, so one builder can serve
 * several requests and later additions leave earlier ones unchanged.
 */
#include "platform/ads/ad_request.h"

namespace bl::ads {

AdRequest::Builder& AdRequest::Builder::add_extra(std::string key, std::string value) {
    // A repeated key keeps its first place in the order.
    for (auto& [k, v] : extras_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    extras_.emplace_back(std::move(key), std::move(value));
    return *this;
}

AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.extras_ = extras_;
    return r;
}

std::optional<std::string> AdRequest::extra(std::string_view key) const {
    for (auto& [k, v] : extras_)
        if (k == key) return v;
    return std::nullopt;
}

}  // namespace bl::ads
