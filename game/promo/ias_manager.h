#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// The cross-promotion manager. (Seed: the operation the menu calls; the
/// cross-promotion subsystem fills in the rest.)
class IAS_Manager final : public bl::Component {
public:
    static bl::Slot<IAS_Manager> Instance;

    void ResetMainBanners();

    static void describe(bl::ClassBuilder<IAS_Manager>& c);
};
