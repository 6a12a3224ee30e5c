#include "game/promo/ias_manager.h"

bl::Slot<IAS_Manager> IAS_Manager::Instance;

void IAS_Manager::ResetMainBanners() {}

void IAS_Manager::describe(bl::ClassBuilder<IAS_Manager>& c) {
    c.slot(&IAS_Manager::Instance).op("ResetMainBanners", &IAS_Manager::ResetMainBanners);
}
