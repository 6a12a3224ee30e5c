#pragma once

#include <memory>
#include <type_traits>

#include "platform/ads/ad_object.h"
#include "platform/ads/ad_types.h"
#include "platform/engine/reflect.h"

// How the SDK's values travel through the registry: sizes and positions as the
// console's words (`320x50`, `smart`, `bottom-left`), advertisement objects as
// `KIND#SERIAL STATE`.

namespace bl {

namespace ads {
/// A size from a `WxH` or `smart` word or text; false for anything else.
bool read_size(const Value& v, AdSize& out);
/// A position from its word or text, or its number in the enum; false for anything else.
bool read_position(const Value& v, AdPosition& out);
}  // namespace ads

template <> struct FieldTraits<ads::AdSize> {
    static Value to_value(const ads::AdSize& s) { return Word{s.word()}; }
    static bool from_value(const Value& v, const Resolver&, ads::AdSize& out) {
        return ads::read_size(v, out);
    }
};

template <> struct FieldTraits<ads::AdPosition> {
    static Value to_value(ads::AdPosition p) { return Word{std::string(ads::position_word(p))}; }
    static bool from_value(const Value& v, const Resolver&, ads::AdPosition& out) {
        return ads::read_position(v, out);
    }
};

/// A field or argument holding an advertisement object: shown as
/// `KIND#SERIAL STATE`, or none. Only none can be set (objects come from the SDK).
template <class T>
struct FieldTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<ads::AdObject, T>>> {
    static Value to_value(const std::shared_ptr<T>& ad) { return ad ? Value(Shown{ad->summary()}) : Value(); }
    static bool from_value(const Value& v, const Resolver&, std::shared_ptr<T>& out) {
        if (!v.is_none()) return false;
        out.reset();
        return true;
    }
};

/// Event arguments and rewards come from the SDK; a console call passes none.
template <> struct FieldTraits<ads::EventArgs> {
    static Value to_value(const ads::EventArgs&) { return Value(); }
    static bool from_value(const Value& v, const Resolver&, ads::EventArgs& out) {
        if (!v.is_none()) return false;
        out = {};
        return true;
    }
};

template <> struct FieldTraits<ads::Reward> {
    static Value to_value(const ads::Reward&) { return Value(); }
    static bool from_value(const Value& v, const Resolver&, ads::Reward& out) {
        if (!v.is_none()) return false;
        out = {};
        return true;
    }
};

}  // namespace bl
