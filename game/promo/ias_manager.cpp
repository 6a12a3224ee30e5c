/*
 * Starts, resets and serves the two banner sets and wraps downloads for the rest of the manager.
 * Start reads the installed package names, then launches one fetch sequence per set; a sequence
 * fills its lists, raises its ready flag and ends in OnIASComplete. A reset lowers the flag,
 * empties the lists and launches the sequence again. GetAdURL and GetAdTexture read those lists by
 * 1-based index, so a banner's link and texture must keep the same position.
 */
#include "game/promo/ias_manager.h"

#include "game/promo/jar_loader.h"
#include "game/promo/promo_links.h"
#include "platform/engine/engine.h"

bl::Slot<IAS_Manager> IAS_Manager::Instance;

namespace {
const char* true_false(bool b) { return b ? "True" : "False"; }
}  // namespace

void IAS_Manager::Awake() {
    Instance.set(this);
    DebugLog("IAS Manager is awake!");
}

void IAS_Manager::Start() {
    UpdateInstalledPackages();
    start_routine(FetchMainBanners({}));
    start_routine(FetchBackscreenBanners(false));
}

void IAS_Manager::Update() {
    if (engine().keyboard().went_down('g')) ResetMainBanners();
}

void IAS_Manager::DebugLog(const std::string&) const {
    // The manager's quiet channel: progress texts end here.
}

void IAS_Manager::FeedProblem(promo::FeedSet set, const std::string& what) {
    engine().log().write("IAS feed (" + std::string(promo::set_name(set)) + "): " + what);
}

void IAS_Manager::UpdateInstalledPackages() {
    DebugLog("Updating Installed packages!");
    // Cleared before the query, so that a removed game drops out and repeated calls do not pile up
    // duplicates. If both answers are empty the list stays empty, and the next sift sees no game
    // as installed.
    installed_apps_.clear();
    const std::string a = JarLoader::GetPackageList("com.quillfen.");
    const std::string b = JarLoader::GetPackageList("com.crestel.");
    if (a.empty() && b.empty()) {
        DebugLog("Installed package list was null or empty!");
        return;
    }
    for (const std::string* answer : {&a, &b}) {
        if (answer->empty()) continue;
        auto names = promo::package_names(*answer);
        if (!names) {
            engine().log().write("Installed package array length was 0");
            continue;
        }
        installed_apps_.insert(installed_apps_.end(), names->begin(), names->end());
    }
}

void IAS_Manager::OnIASComplete() {
    DebugLog("A set of IAS ads has completed loading!");
    UpdateInstalledPackages();
    // Cleaning waits for both sets because a cached file that was read has had its write time
    // renewed by then; earlier, a file past its lifetime could be deleted just before its banner
    // needs it.
    if (main_ias_ready_ && backscreen_ias_ready_ && !CacheCleanedThisSession) CleanOldCacheData();
}

void IAS_Manager::ResetMainBanners() {
    // While a sequence is still building, the request is dropped; otherwise the lists would be
    // emptied under the running image pass and two sequences would append to them. MainRootNode is
    // kept, so a rebuild sifts the feed already held.
    if (!main_ias_ready_) return;
    DebugLog("Resetting main banners");
    main_ias_ready_ = false;
    Main_BannerURLs.clear();
    Main_BannerImageURLs.clear();
    Main_BannerTextures.clear();
    // The empty vector marks a first run. The sequence appends to the lists, so they have to be
    // empty by now.
    start_routine(FetchMainBanners({}));
}

void IAS_Manager::ResetBackscreenBanners() {
    if (!backscreen_ias_ready_) return;
    DebugLog("Resetting backscreen banners");
    backscreen_ias_ready_ = false;
    Backscreen_BannerURLs.clear();
    Backscreen_BannerImageURLs.clear();
    Backscreen_BannerTextures.clear();
    start_routine(FetchBackscreenBanners(false));
}

std::string IAS_Manager::GetAdURL(int bannerIndex, bool isBackscreen) {
    DebugLog("GetAdURL requested! bannerIndex:" + std::to_string(bannerIndex) +
             ", isBackscreen:" + true_false(isBackscreen));
    engine().log().write("BannerIndex>>>>>>>>>>>" + std::to_string(bannerIndex));
    const auto& urls = isBackscreen ? Backscreen_BannerURLs : Main_BannerURLs;
    std::string url;
    // The lower bound is tested before the cast, which would turn a negative index into a huge
    // one. With five links, 5 reads urls[4], while 0 and 6 give an empty string.
    if (bannerIndex >= 1 && static_cast<std::size_t>(bannerIndex) <= urls.size()) {
        url = urls[static_cast<std::size_t>(bannerIndex - 1)];
    }
    DebugLog("GetAdURL return URL: " + url);
    return url;
}

bl::Texture IAS_Manager::GetAdTexture(int bannerIndex, bool isBackscreen) {
    engine().log().write("GetAdTexture requested! bannerIndex:" + std::to_string(bannerIndex) +
                         ", isBackscreen:" + true_false(isBackscreen));
    engine().log().write("COUNT IS>>>>>>>>>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
    const auto& textures = isBackscreen ? Backscreen_BannerTextures : Main_BannerTextures;
    // Textures can be fewer than links: with five backscreen games and a limit of 3, banner 4 has
    // a link but gets no texture here.
    if (bannerIndex < 1 || static_cast<std::size_t>(bannerIndex) > textures.size()) return nullptr;
    return textures[static_cast<std::size_t>(bannerIndex - 1)];
}

void IAS_Manager::ProcessRequest(std::string URL) { start_routine(SendRequest(std::move(URL))); }

// Takes the text by value because a coroutine keeps its parameters across waits, while a reference
// could dangle once ProcessRequest has returned.
bl::Routine IAS_Manager::SendRequest(std::string url) {
    Fetched answer;
    co_await Fetch(std::move(url), bl::Download::Kind::Bytes, {}, &answer);
}

// `out` must outlive the wait, so callers pass a local of the coroutine that awaits this one. A
// failure is told only through out->error.
bl::Routine IAS_Manager::Fetch(std::string url, bl::Download::Kind kind, bl::Downloader::Options options,
                               Fetched* out) {
    auto* downloader = engine().service<bl::Downloader>();
    if (!downloader) {
        out->error = "this app has no downloader";
        co_return;
    }
    if (promo::never_resolves(url)) {
        out->error = "the host of " + url + " lies in the reserved domain \"invalid\" and never resolves";
        co_return;
    }
    auto download = downloader->get(std::move(url), kind, options);
    co_await bl::wait_download(download);
    out->error = download->error();
    out->text = std::move(download->text);
    out->bytes = std::move(download->bytes);
    out->image = std::move(download->image);
}

void IAS_Manager::describe(bl::ClassBuilder<IAS_Manager>& c) {
    // The registered names are independent of the C++ ones: main_ias_ready_ is known as
    // _Main_IASReady. Ready flags, times and the package list appear twice, as a raw field with an
    // underscore and as a property read through its getter.
    c.slot(&IAS_Manager::Instance)
        .field("BundleID", &IAS_Manager::BundleID)
        .field("CachedURLs", &IAS_Manager::CachedURLs)
        .field("CachedTextures", &IAS_Manager::CachedTextures)
        .field("_Main_IASReady", &IAS_Manager::main_ias_ready_)
        .property("Main_IASReady", &IAS_Manager::Main_IASReady)
        .field("includedScreenIDs", &IAS_Manager::includedScreenIDs)
        .field("IAS_AdURL", &IAS_Manager::IAS_AdURL)
        .field("IAS_AdURL_Backscreen", &IAS_Manager::IAS_AdURL_Backscreen)
        .field("Main_BannerURLs", &IAS_Manager::Main_BannerURLs)
        .field("Main_BannerImageURLs", &IAS_Manager::Main_BannerImageURLs)
        .field("Main_BannerTextures", &IAS_Manager::Main_BannerTextures)
        .field("_Backscreen_IASReady", &IAS_Manager::backscreen_ias_ready_)
        .property("Backscreen_IASReady", &IAS_Manager::Backscreen_IASReady)
        .field("Backscreen_AdLimit", &IAS_Manager::Backscreen_AdLimit)
        .field("Backscreen_BannerURLs", &IAS_Manager::Backscreen_BannerURLs)
        .field("Backscreen_BannerImageURLs", &IAS_Manager::Backscreen_BannerImageURLs)
        .field("Backscreen_BannerTextures", &IAS_Manager::Backscreen_BannerTextures)
        .field("_InstalledApps", &IAS_Manager::installed_apps_)
        .property("InstalledApps", &IAS_Manager::InstalledApps)
        .field("_MainLastUpdated", &IAS_Manager::main_last_updated_)
        .property("MainLastUpdated", &IAS_Manager::MainLastUpdated)
        .field("_BackscreenLastUpdated", &IAS_Manager::backscreen_last_updated_)
        .property("BackscreenLastUpdated", &IAS_Manager::BackscreenLastUpdated)
        .field("UseCaching", &IAS_Manager::UseCaching)
        .field("CacheCleanedThisSession", &IAS_Manager::CacheCleanedThisSession)
        .field("BackscreenRootNode", &IAS_Manager::BackscreenRootNode)
        .field("MainRootNode", &IAS_Manager::MainRootNode)
        .field("isAd1", &IAS_Manager::isAd1)
        .field("isAd2", &IAS_Manager::isAd2)
        .field("isAd3", &IAS_Manager::isAd3)
        .field("isAd4", &IAS_Manager::isAd4)
        .field("isAd5", &IAS_Manager::isAd5)
        .op("GetAdURL", &IAS_Manager::GetAdURL)
        .op("GetAdTexture", &IAS_Manager::GetAdTexture)
        .op("ResetMainBanners", &IAS_Manager::ResetMainBanners)
        .op("ResetBackscreenBanners", &IAS_Manager::ResetBackscreenBanners)
        .op("ProcessRequest", &IAS_Manager::ProcessRequest);
}
