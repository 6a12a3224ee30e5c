// The two fetch sequences of IAS_Manager: the feed, the passes over it, the image passes.
#include <algorithm>

#include "game/promo/ias_manager.h"
#include "game/state/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"

namespace {

constexpr const char* kRerunText = "(This is a re-run to include apps already installed)";

bl::Downloader::Options feed_options() {
    bl::Downloader::Options o;
    o.max_bytes = promo::max_feed_bytes;
    return o;
}

}  // namespace

bl::Routine IAS_Manager::FetchMainBanners(std::vector<bool> SkipInstalledCheck) {
    using promo::FeedSet;
    const bool rerun = !SkipInstalledCheck.empty();
    DebugLog(std::string("Fetching main banners..") + (rerun ? kRerunText : ""));

    if (MainRootNode.is_none()) {
        Fetched wwwJSON;
        co_await Fetch(IAS_AdURL, bl::Download::Kind::Text, feed_options(), &wwwJSON);
        if (!wwwJSON.error.empty()) {
            FeedProblem(FeedSet::Main, "the feed could not be downloaded: " + wwwJSON.error);
            co_return;
        }
        std::string error;
        auto parsed = promo::parse_feed(wwwJSON.text, error);
        auto reversed = parsed ? promo::reversed_feed(*parsed, error) : std::nullopt;
        if (!reversed) {
            FeedProblem(FeedSet::Main, error);
            co_return;
        }
        MainRootNode = std::move(*reversed);
    }

    // Broken entries are reported once per fetch, not again by its re-run.
    std::vector<std::string> problems;
    const auto entries = promo::read_entries(MainRootNode, FeedSet::Main, rerun ? nullptr : &problems);
    for (const auto& p : problems) FeedProblem(FeedSet::Main, p);

    promo::MainRules rules;
    rules.bundle_id = BundleID;
    rules.installed = installed_apps_;
    rules.stored = {isAd1, isAd2, isAd3, isAd4, isAd5};
    bl::PrefStore& prefs = engine().prefs();
    const promo::RotationStore rotation{
        [&prefs](int screen) { return prefs.get_int(game::keys::ias_slot(screen), 0); },
        [&prefs](int screen, int position) { prefs.set_int(game::keys::ias_slot(screen), position); }};

    auto passes = promo::main_passes(entries, rules, SkipInstalledCheck, rotation);
    for (int screen : passes.empty_screens) {
        engine().log().write("All games in slot installed (Main) Screen ID: " + std::to_string(screen));
    }
    if (passes.rerun) {
        start_routine(FetchMainBanners(SkipInstalledCheck));
        co_return;
    }
    for (int screen : passes.empty_screens) {
        FeedProblem(FeedSet::Main, "screen " + std::to_string(screen) +
                                       " lists no other game than this one; its banner stays empty");
    }
    Main_BannerURLs.insert(Main_BannerURLs.end(), passes.choice.urls.begin(), passes.choice.urls.end());
    Main_BannerImageURLs.insert(Main_BannerImageURLs.end(), passes.choice.image_urls.begin(),
                                passes.choice.image_urls.end());

    for (std::size_t i = 0; i < Main_BannerURLs.size(); ++i) {
        Main_BannerTextures.push_back(bl::make_blank_texture(100, 100));
        const int position = static_cast<int>(i) + 1;
        if (!includedScreenIDs.empty() && std::find(includedScreenIDs.begin(), includedScreenIDs.end(),
                                                    position) == includedScreenIDs.end()) {
            continue;
        }
        bl::Texture image;
        // A screen without a game has no image to load.
        if (i < Main_BannerImageURLs.size() && !Main_BannerImageURLs[i].empty()) {
            co_await LoadBannerImage(Main_BannerImageURLs[i], FeedSet::Main, &image);
        }
        if (i < Main_BannerTextures.size()) Main_BannerTextures[i] = std::move(image);
    }

    co_await bl::end_of_frame();
    main_ias_ready_ = true;
    main_last_updated_ = engine().time();
    DebugLog("Main IAS marked as ready!");
    OnIASComplete();
}

bl::Routine IAS_Manager::FetchBackscreenBanners(bool SkipInstalledCheck) {
    using promo::FeedSet;
    DebugLog(std::string("Fetching backscreen banners..") + (SkipInstalledCheck ? kRerunText : ""));

    if (BackscreenRootNode.is_none()) {
        Fetched wwwJSON;
        co_await Fetch(IAS_AdURL_Backscreen, bl::Download::Kind::Text, feed_options(), &wwwJSON);
        if (!wwwJSON.error.empty()) {
            FeedProblem(FeedSet::Backscreen, "the feed could not be downloaded: " + wwwJSON.error);
            co_return;
        }
        std::string error;
        auto parsed = promo::parse_feed(wwwJSON.text, error);
        if (!parsed) {
            FeedProblem(FeedSet::Backscreen, error);
            co_return;
        }
        BackscreenRootNode = std::move(*parsed);
    }

    std::vector<std::string> problems;
    const auto entries = promo::read_entries(BackscreenRootNode, FeedSet::Backscreen,
                                             SkipInstalledCheck ? nullptr : &problems);
    for (const auto& p : problems) FeedProblem(FeedSet::Backscreen, p);
    for (const auto& e : entries) engine().log().write(std::to_string(e.screen));

    bl::Engine& eng = engine();
    const bool rerun = promo::backscreen_passes(
        entries, installed_apps_, SkipInstalledCheck, Backscreen_AdLimit, Backscreen_BannerURLs,
        Backscreen_BannerImageURLs, [&eng](int low, int high) { return eng.random_range(low, high); });
    if (rerun) {
        DebugLog("Less than " + std::to_string(Backscreen_AdLimit) + " games in slot installed (Backscreen)");
        start_routine(FetchBackscreenBanners(true));
        co_return;
    }
    if (Backscreen_BannerImageURLs.size() < static_cast<std::size_t>(std::max(Backscreen_AdLimit, 0))) {
        FeedProblem(FeedSet::Backscreen, "only " + std::to_string(Backscreen_BannerImageURLs.size()) +
                                             " games listed, fewer than the " +
                                             std::to_string(Backscreen_AdLimit) + " that get images");
    }

    for (int i = 0; i < Backscreen_AdLimit && static_cast<std::size_t>(i) < Backscreen_BannerImageURLs.size();
         ++i) {
        bl::Texture image;
        co_await LoadBannerImage(Backscreen_BannerImageURLs[static_cast<std::size_t>(i)], FeedSet::Backscreen,
                                 &image);
        Backscreen_BannerTextures.push_back(std::move(image));
        engine().log().write("test>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
    }

    co_await bl::end_of_frame();
    backscreen_ias_ready_ = true;
    backscreen_last_updated_ = engine().time();
    DebugLog("Backscreen IAS marked as ready!");
    OnIASComplete();
}
