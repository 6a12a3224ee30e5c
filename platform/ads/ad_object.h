#pragma once

#include <memory>
#include <string>

#include "platform/ads/ad_types.h"

namespace bl::ads {

class AdNetwork;

/// Lets only the ad network make advertisement objects (they are created
/// through it and shared with the game).
class AdKey {
    friend class AdNetwork;
    AdKey() = default;
};

/// What every advertisement object has: its kind, serial number, ad-unit id
/// and state. The game holds objects through shared pointers; the network
/// keeps an object alive on its own while a load of it is pending or it is on
/// screen, so events still reach the handlers of an object the game dropped.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    AdKind kind() const { return kind_; }
    /// 1, 2, … per kind, in creation order.
    int serial() const { return serial_; }
    AdState state() const { return state_; }
    const std::string& ad_unit_id() const { return ad_unit_id_; }
    /// `KIND#SERIAL`, as the console prints it.
    std::string label() const;
    /// `KIND#SERIAL STATE`.
    std::string summary() const;

protected:
    AdObject(std::weak_ptr<AdNetwork> network, AdKind kind, int serial, std::string ad_unit_id);
    /// The network this object was made by; empty once the network has ended.
    std::shared_ptr<AdNetwork> network() const { return network_.lock(); }

private:
    friend class AdNetwork;
    /// Raises the object's own loaded or failed-to-load event.
    virtual void raise_load_result(bool ok, const EventArgs& args) { (void)ok, (void)args; }

    std::weak_ptr<AdNetwork> network_;
    AdKind kind_;
    int serial_;
    std::string ad_unit_id_;
    AdState state_ = AdState::loading;
};

}  // namespace bl::ads
