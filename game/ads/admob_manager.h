#pragma once

#include <memory>
#include <string>

#include "platform/ads/ad_network.h"
#include "platform/ads/ad_traits.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

/// The editor's choice of banner size for `RequestBanner()`.
enum class BannerAdSizes {
    StandardBanner_320x50 = 0,
    LargeBanner_320x100 = 1,
    IABMediumRectangle_300x250 = 2,
    IABBanner_468x60 = 3,
    Leaderboard_728x90 = 4,
    SmartBanner = 5,
};

/// The ad manager: the one component through which the game uses
/// advertisements. The first one created survives scene loads for the whole
/// run of the app; any later one removes itself. It keeps three ad-unit tiers
/// per kind, loads interstitials, rewarded ads and a rewarded interstitial at
/// start-up and a banner once consent is given, shows interstitials behind the
/// current scene's loading-advert panel and turns watched rewarded ads into
/// rewards for the level scene through the reward flags.
///
/// The code is split by concern: admob_manager.cpp (creation, start-up, the
/// class declaration), admob_interstitial.cpp, admob_banner.cpp and
/// admob_rewarded.cpp (rewarded ads, rewarded interstitials, reward dispatch).
class AdmobManager final : public bl::Component {
public:
    /// The live ad manager; every other component reaches it only through this.
    static bl::Slot<AdmobManager> instance;
    // Tier pointers (0, 1 or 2): the tier on which the next request of a kind acts.
    static int intersNo;
    static int bannerNo;
    static int rewardBasedVideoNo;
    static int rewardInterBasedVideoNo;

    // --- Scene-editor configuration -------------------------------------------
    std::string ANDROID_BannerId0;
    std::string ANDROID_BannerId1;
    std::string ANDROID_BannerId2;
    std::string ANDROID_InterstitialId0;
    std::string ANDROID_InterstitialId1;
    std::string ANDROID_InterstitialId2;
    std::string ANDROID_RewardedIdMy0;
    std::string ANDROID_RewardedIdMy1;
    std::string ANDROID_RewardedIdMy2;
    std::string ANDROID_RewardedInterstitialId0;
    std::string ANDROID_RewardedInterstitialId1;
    std::string ANDROID_RewardedInterstitialId2;
    BannerAdSizes bannerAdsize = BannerAdSizes::StandardBanner_320x50;
    bl::ads::AdPosition bannerAdPosition = bl::ads::AdPosition::bottom;
    bool loadBannerInStart = false;
    bool testAds = false;  ///< requests use the published test ad-unit ids

    // --- Own state ----------------------------------------------------------------
    int NpaValue = 1;  ///< "npa" as read at start-up or at a changed choice; sent as the "npa" extra
    std::shared_ptr<bl::ads::BannerView> bannerView0;
    std::shared_ptr<bl::ads::BannerView> bannerView1;
    std::shared_ptr<bl::ads::BannerView> bannerView2;
    std::shared_ptr<bl::ads::InterstitialAd> interstitial0;
    std::shared_ptr<bl::ads::InterstitialAd> interstitial1;
    std::shared_ptr<bl::ads::InterstitialAd> interstitial2;
    std::shared_ptr<bl::ads::RewardedAd> rewardBasedVideo0;
    std::shared_ptr<bl::ads::RewardedAd> rewardBasedVideo1;
    std::shared_ptr<bl::ads::RewardedAd> rewardBasedVideo2;
    std::shared_ptr<bl::ads::RewardedInterstitialAd> rewardedInterstitialAd0;
    std::shared_ptr<bl::ads::RewardedInterstitialAd> rewardedInterstitialAd1;
    std::shared_ptr<bl::ads::RewardedInterstitialAd> rewardedInterstitialAd2;
    std::string adUnitId;  ///< id of the latest rewarded or rewarded-interstitial request

    using Sender = std::shared_ptr<bl::ads::AdObject>;
    using Args = bl::ads::EventArgs;

    void Awake() override;
    void Start() override;
    /// Reads "npa" again: a choice the player changed in the consent dialog
    /// during the run goes with every request from the next one on (an
    /// answer to the first dialog waits for the next launch).
    void ConsentChanged();

    // --- Interstitials (admob_interstitial.cpp) -----------------------------------
    /// Shows the first loaded tier behind the loading-advert panel (all within
    /// 5 s of real time), or requests the pointer's tier when none is loaded.
    void ShowInterstitial();
    /// (Re)creates and loads the interstitial of the tier in `intersNo`.
    void RequestInterstitial(bool showInstantly);
    void HandleInterstitialLoaded(const Sender& sender, const Args& args);
    void HandleInterstitialFailedToLoad(const Sender& sender, const Args& args);
    void HandleInterstitialOpened(const Sender& sender, const Args& args);
    void HandleInterstitialClosed(const Sender& sender, const Args& args);

    // --- Banners (admob_banner.cpp) -------------------------------------------------
    /// A banner of the tier in `bannerNo`, of the editor's size at its position.
    void RequestBanner();
    /// The same with a custom size (width, height) at a custom x, y, in the
    /// SDK's pixels, each cut to a whole number toward zero.
    void RequestBanner(bl::Vec2 custom_BannerSize, bl::Vec2 custom_BannerPos);
    /// The same with an SDK size and anchored position; `Hide` hides it at once.
    void RequestBanner(bl::ads::AdSize BannerSize, bl::ads::AdPosition BannerPos, bool Hide);
    void ShowBannerAd();
    void HideBannerAd();
    void DestroyBannerAd();
    void HandleAdLoaded(const Sender& sender, const Args& args);
    void HandleAdFailedToLoad(const Sender& sender, const Args& args);
    void HandleAdOpened(const Sender& sender, const Args& args);
    void HandleAdClosed(const Sender& sender, const Args& args);

    // --- Rewarded ads (admob_rewarded.cpp) --------------------------------------------
    /// Shows the first loaded rewarded tier, else the first held rewarded
    /// interstitial, else requests a rewarded interstitial. Nothing without a network.
    void ShowRewardBasedVideo();
    /// Replaces and loads the rewarded ad of the tier in `rewardBasedVideoNo`.
    void RequestRewardedVideo();
    bool IsVideoAdReady0() const;
    bool IsVideoAdReady1() const;
    bool IsVideoAdReady2() const;
    /// Loads a rewarded interstitial for the tier in `rewardInterBasedVideoNo`.
    void RequestRewardedInterstitialVideo();
    void ShowRewardedInterstitialAd();
    void HandleRewardedAdLoaded(const Sender& sender, const Args& args);
    void HandleRewardedAdFailedToLoad(const Sender& sender, const Args& args);
    void HandleRewardedAdOpening(const Sender& sender, const Args& args);
    void HandleRewardedAdFailedToShow(const Sender& sender, const Args& args);
    void HandleUserEarnedReward(const Sender& sender, const Args& args);
    void HandleRewardedAdClosed(const Sender& sender, const Args& args);

    static void describe(bl::ClassBuilder<AdmobManager>& c);

private:
    using Handler = void (AdmobManager::*)(const Sender&, const Args&);

    // Core (admob_manager.cpp).
    bl::ads::AdNetwork* sdk() const;
    /// A handler of this manager that does nothing once the manager is gone.
    bl::ads::AdHandler bind(Handler h);
    bl::ads::AdRequest npa_request() const;
    void log(const std::string& line);

    // Interstitials.
    std::shared_ptr<bl::ads::InterstitialAd>* interstitial_tier(int t);
    bl::Routine wait_advert0();
    bl::Routine wait_advert1();
    bl::Routine wait_advert2();
    bl::Routine wait_advert(int t);
    void show_loading_advert_panel(bool on);

    /// The id of tier `t` (0, 1, else 2) of one kind's three editor ids.
    static const std::string& tier_id(int t, const std::string& id0, const std::string& id1,
                                      const std::string& id2) {
        return t == 0 ? id0 : t == 1 ? id1 : id2;
    }

    // Banners.
    std::shared_ptr<bl::ads::BannerView>* banner_tier(int t);
    std::shared_ptr<bl::ads::BannerView>* first_banner();
    /// Listens to a tier's new view and loads it.
    void start_banner(bl::ads::BannerView& view);

    // Rewarded ads and rewarded interstitials.
    std::shared_ptr<bl::ads::RewardedAd>* rewarded_tier(int t);
    std::shared_ptr<bl::ads::RewardedInterstitialAd>* rewarded_interstitial_tier(int t);
    std::shared_ptr<bl::ads::RewardedInterstitialAd> first_rewarded_interstitial() const;
    void RegisterRewardEvents();
    /// Tier `t`'s failed load is asked for again after a while, unless the tier was requested meanwhile.
    bl::Routine retry_rewarded(int t);
    void AdLoadCallback(std::shared_ptr<bl::ads::RewardedInterstitialAd> ad,
                        const std::optional<bl::ads::AdError>& error);
    void userEarnedRewardCallback(const bl::ads::Reward& reward);
    void HandleAdFailedToPresent(const Sender& sender, const Args& args);
    void HandleAdDidPresent(const Sender& sender, const Args& args);
    void HandleAdDidDismiss(const Sender& sender, const Args& args);
    void HandlePaidEvent(const Sender& sender, const Args& args);
    void AllRewardsOnWatchingRewardedAds();
    void GiveReward();
    void close3x();
};

/// The next tier after `t`: 0 to 1, 1 to 2, 2 (or anything else) to 0.
int next_ad_tier(int t);
