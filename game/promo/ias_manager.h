#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/promo/ias_feed.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/json/json.h"
#include "platform/net/downloader.h"

/// The cross-promotion manager: fetches the feed of the maker's other games
/// and builds two banner sets from it, the main set (one rotating banner per
/// screen, installed games left out) and the backscreen set (every game not
/// installed, shuffled; the first `Backscreen_AdLimit` get images). Banner
/// images come from memory, from cached banner files or from the network.
/// Banner views (`IAS_Handler`) poll the ready flags and read by banner index.
class IAS_Manager final : public bl::Component {
public:
    /// The maker's feed endpoint. The host lies in the reserved domain
    /// "invalid", so the default never reaches the network; a build for the
    /// store sets the real endpoint in the scene.
    static constexpr const char* kDefaultFeedURL = "http://ads.brisklane.invalid/ad/1.json";

    static bl::Slot<IAS_Manager> Instance;

    std::string BundleID = "com.Quillfen.Brisklane";
    /// Base image URL → timestamp of the image held in memory.
    std::map<std::string, int> CachedURLs;
    /// Base image URL → that image.
    std::map<std::string, bl::Texture> CachedTextures;

private:
    bool main_ias_ready_ = false;  // "_Main_IASReady"

public:
    /// 1-based positions of the main set whose images are loaded; empty: all.
    std::vector<int> includedScreenIDs;
    std::string IAS_AdURL = kDefaultFeedURL;
    std::string IAS_AdURL_Backscreen = kDefaultFeedURL;
    std::vector<std::string> Main_BannerURLs;
    std::vector<std::string> Main_BannerImageURLs;
    std::vector<bl::Texture> Main_BannerTextures;

private:
    bool backscreen_ias_ready_ = false;  // "_Backscreen_IASReady"

public:
    int Backscreen_AdLimit = 3;
    std::vector<std::string> Backscreen_BannerURLs;
    std::vector<std::string> Backscreen_BannerImageURLs;
    std::vector<bl::Texture> Backscreen_BannerTextures;

private:
    std::vector<std::string> installed_apps_;  // "_InstalledApps"
    float main_last_updated_ = 0;              // "_MainLastUpdated", seconds of game time
    float backscreen_last_updated_ = 0;        // "_BackscreenLastUpdated", seconds of game time

public:
    /// Whether an existing cached banner file may be read; false: every load downloads.
    bool UseCaching = true;
    bool CacheCleanedThisSession = false;
    bl::JsonNode BackscreenRootNode;
    bl::JsonNode MainRootNode;
    /// For screens 1 to 5: whether the screen's rotation position is stored.
    bool isAd1 = false;
    bool isAd2 = false;
    bool isAd3 = false;
    bool isAd4 = false;
    bool isAd5 = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    bool Main_IASReady() const { return main_ias_ready_; }
    bool Backscreen_IASReady() const { return backscreen_ias_ready_; }
    /// Seconds of game time at which the main set last became ready.
    float MainLastUpdated() const { return main_last_updated_; }
    /// Seconds of game time at which the backscreen set last became ready.
    float BackscreenLastUpdated() const { return backscreen_last_updated_; }
    const std::vector<std::string>& InstalledApps() const { return installed_apps_; }
    void set_InstalledApps(std::vector<std::string> apps) { installed_apps_ = std::move(apps); }

    /// The link of banner `bannerIndex` (1-based) of a set; "" when there is no such banner.
    std::string GetAdURL(int bannerIndex, bool isBackscreen);
    /// The image of that banner; none when there is no such banner or image.
    bl::Texture GetAdTexture(int bannerIndex, bool isBackscreen);
    void ResetMainBanners();
    void ResetBackscreenBanners();
    /// Sends one GET to `URL` and drops the answer.
    void ProcessRequest(std::string URL);

    static void describe(bl::ClassBuilder<IAS_Manager>& c);

private:
    struct Fetched {
        std::string error;
        std::string text;
        std::vector<std::uint8_t> bytes;
        bl::Texture image;
    };

    void UpdateInstalledPackages();
    bl::Routine FetchMainBanners(std::vector<bool> SkipInstalledCheck);
    /// Downloads a feed and parses it off the frame into `root`; a failure is
    /// reported as the feed's problem and leaves `root` as it was.
    bl::Routine LoadFeed(promo::FeedSet set, std::string url, bl::JsonNode* root);
    bl::Routine FetchBackscreenBanners(bool SkipInstalledCheck);
    void OnIASComplete();
    void DebugLog(const std::string& Message) const;

    // The banner image cache.
    bool NeedToDownload(const std::string& URL, int TimeStamp) const;
    void SetCachedTexture(const std::string& URL, int TimeStamp, bl::Texture DLTexture);
    void CleanOldCacheData();
    /// The banner image load: the image of `imgurl` into `*result`, after at most one wait.
    bl::Routine LoadBannerImage(std::string imgurl, promo::FeedSet set, bl::Texture* result);
    /// The directory of the cached banner files; empty when there is none to use.
    std::filesystem::path cache_directory() const;

    /// Runs `work` off the frame (on the engine's background thread, when it
    /// has one) and puts its result into `*out`; `*out` stays as it is when
    /// the work failed.
    template <class R> bl::Routine OffFrame(std::function<R()> work, R* out);
    /// Downloads `url` into `*out`; an error text when that fails.
    bl::Routine Fetch(std::string url, bl::Download::Kind kind, bl::Downloader::Options options,
                      Fetched* out);
    bl::Routine SendRequest(std::string url);
    /// A problem of the feed itself, for the platform log.
    void FeedProblem(promo::FeedSet set, const std::string& what);
};
