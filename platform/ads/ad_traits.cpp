/*
 * Reads sizes and positions out of registry values. Both readers write `out` only on success, so a
 * refused value leaves the caller's old one in place.
 */
#include "platform/ads/ad_traits.h"

namespace bl::ads {

namespace {
// The result points into `v` and must not outlive it.
const std::string* text_of(const Value& v) {
    if (auto w = v.get_if<Word>()) return &w->word;
    return v.get_if<std::string>();
}
}  // namespace

bool read_size(const Value& v, AdSize& out) {
    const std::string* t = text_of(v);
    if (!t) return false;
    auto s = AdSize::parse(*t);
    if (!s) return false;
    out = *s;
    return true;
}

bool read_position(const Value& v, AdPosition& out) {
    if (auto i = v.get_if<int>()) {
        // Relies on `center` staying the last enumerator: 6 passes, 7 is refused.
        if (*i < 0 || *i > static_cast<int>(AdPosition::center)) return false;
        out = static_cast<AdPosition>(*i);
        return true;
    }
    const std::string* t = text_of(v);
    if (!t) return false;
    auto p = parse_position(*t);
    if (!p) return false;
    out = *p;
    return true;
}

}  // namespace bl::ads
