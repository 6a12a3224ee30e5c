#include "game/ads/admob_manager.h"

bl::Slot<AdmobManager> AdmobManager::instance;

void AdmobManager::ShowInterstitial() {}
void AdmobManager::ShowRewardBasedVideo() {}
void AdmobManager::RequestBanner() {}

void AdmobManager::describe(bl::ClassBuilder<AdmobManager>& c) {
    c.slot(&AdmobManager::instance)
        .op("ShowInterstitial", &AdmobManager::ShowInterstitial)
        .op("ShowRewardBasedVideo", &AdmobManager::ShowRewardBasedVideo)
        .op("RequestBanner", &AdmobManager::RequestBanner);
}
