/*
 * Builds the identity of an advertisement object and its console texts: a loaded banner with
 * serial 3 reads `banner#3` in `label` and `banner#3 loaded` in `summary`.
 */
#include "platform/ads/ad_object.h"

namespace bl::ads {

AdObject::AdObject(std::weak_ptr<AdNetwork> network, AdKind kind, int serial, std::string ad_unit_id)
    : network_(std::move(network)), kind_(kind), serial_(serial), ad_unit_id_(std::move(ad_unit_id)) {}

std::string AdObject::label() const { return std::string(kind_word(kind_)) + "#" + std::to_string(serial_); }

std::string AdObject::summary() const { return label() + " " + std::string(state_word(state_)); }

}  // namespace bl::ads
