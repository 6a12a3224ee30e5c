// The two fetch sequences of IAS_Manager: the feed, the passes over it, the image passes.
#include <algorithm>

#include "game/promo/ias_manager.h"
#include "game/state/log_lines.h"
#include "game/state/pref_keys.h"
#include "platform/engine/background.h"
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

// Hands the work to the background service and waits for the job; without that service the work
// runs on the spot. A job that yields no result leaves *out untouched, so callers preset it to
// what stands for failure: an error text in LoadFeed, a sequence without runs in the two fetches.
// The out pointer must stay valid across the wait.
template <class R> bl::Routine IAS_Manager::OffFrame(std::function<R()> work, R* out) {
    auto* background = engine().service<bl::Background>();
    if (!background) {
        *out = work();
        co_return;
    }
    auto job = background->run<R>(std::move(work));
    co_await bl::wait_job(job);
    if (R* result = job->result()) *out = std::move(*result);
}

// *root is written on the last line alone. A failed download or parse goes to FeedProblem and
// leaves the node as it was, so callers learn the outcome by testing is_none() afterwards.
bl::Routine IAS_Manager::LoadFeed(promo::FeedSet set, std::string url, bl::JsonNode* root) {
    Fetched wwwJSON;
    co_await Fetch(std::move(url), bl::Download::Kind::Text, feed_options(), &wwwJSON);
    if (!wwwJSON.error.empty()) {
        FeedProblem(set, "the feed could not be downloaded: " + wwwJSON.error);
        co_return;
    }
    // Parsing and sifting a feed takes time in proportion to it: off the frame.
    promo::ParsedFeed parsed{std::nullopt, "the feed could not be read"};
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    std::function<promo::ParsedFeed()> parse = [set, text = std::move(wwwJSON.text)] {
        return promo::parse_feed_for(set, text);
    };
    co_await OffFrame(std::move(parse), &parsed);
    if (!parsed.root) {
        FeedProblem(set, parsed.error);
        co_return;
    }
    *root = std::move(*parsed.root);
}

// A filled SkipInstalledCheck marks the call as a re-run. When the feed cannot be had the routine
// ends early, without the ready flag, the time stamp or OnIASComplete.
bl::Routine IAS_Manager::FetchMainBanners(std::vector<bool> SkipInstalledCheck) {
    using promo::FeedSet;
    const bool rerun = !SkipInstalledCheck.empty();
    DebugLog(std::string("Fetching main banners..") + (rerun ? kRerunText : ""));

    // While MainRootNode holds a parsed feed the download is skipped; after a failure the node is
    // still none, so the next call tries again.
    if (MainRootNode.is_none()) {
        co_await LoadFeed(FeedSet::Main, IAS_AdURL, &MainRootNode);
        if (MainRootNode.is_none()) co_return;
    }

    promo::MainRules rules;
    rules.bundle_id = BundleID;
    rules.installed = installed_apps_;
    rules.stored = {isAd1, isAd2, isAd3, isAd4, isAd5};
    bl::PrefStore& prefs = engine().prefs();
    promo::Positions positions{};
    // Screens count from 1 and the array from 0: screen 1 reads "IAS_ADSlot_0" into positions[0].
    // A slot never stored counts as position 0.
    for (int screen = 1; screen <= static_cast<int>(positions.size()); ++screen)
        positions[static_cast<std::size_t>(screen - 1)] = prefs.get_int(game::keys::ias_slot(screen), 0);

    // The runs of the sequence (a re-run in the place of a run that asks for
    // one) sift the feed off the frame; here they are told in their order.
    promo::MainSequence sequence;
    // The work gets its inputs by value and does not touch the preferences; the positions it
    // settles on come back as writes, stored in the loop below.
    std::function<promo::MainSequence()> sift = [root = MainRootNode, rules, skip = SkipInstalledCheck,
                                                 positions] {
        return promo::main_sequence(root, rules, skip, positions);
    };
    co_await OffFrame(std::move(sift), &sequence);
    if (sequence.runs.empty()) sequence.runs.emplace_back();  // the work failed: an empty choice
    for (std::size_t i = 0; i < sequence.runs.size(); ++i) {
        const promo::MainRun& run = sequence.runs[i];
        if (i > 0) DebugLog(std::string("Fetching main banners..") + kRerunText);
        for (const auto& p : run.problems) FeedProblem(FeedSet::Main, p);
        for (const auto& [screen, position] : run.writes)
            prefs.set_int(game::keys::ias_slot(screen), position);
        for (int screen : run.passes.empty_screens)
            engine().log().write("All games in slot installed (Main) Screen ID: " + std::to_string(screen));
    }
    // The banners come from the last run alone; earlier runs leave their log lines, problems and
    // stored positions.
    const promo::MainPasses& passes = sequence.runs.back().passes;
    for (int screen : passes.empty_screens) {
        FeedProblem(FeedSet::Main, "screen " + std::to_string(screen) +
                                       " lists no other game than this one; its banner stays empty");
    }
    Main_BannerURLs.insert(Main_BannerURLs.end(), passes.choice.urls.begin(), passes.choice.urls.end());
    Main_BannerImageURLs.insert(Main_BannerImageURLs.end(), passes.choice.image_urls.begin(),
                                passes.choice.image_urls.end());

    for (std::size_t i = 0; i < Main_BannerURLs.size(); ++i) {
        // The blank texture holds the place while the image loads, and remains for a screen that
        // includedScreenIDs leaves out.
        Main_BannerTextures.push_back(bl::make_blank_texture(100, 100));
        const int position = static_cast<int>(i) + 1;
        // An empty includedScreenIDs lets every screen through. With {2}, index 0 is position 1
        // and is skipped, while index 1 is position 2 and is loaded.
        if (!includedScreenIDs.empty() && std::find(includedScreenIDs.begin(), includedScreenIDs.end(),
                                                    position) == includedScreenIDs.end()) {
            continue;
        }
        bl::Texture image;
        // A screen without a game has no image to load.
        if (i < Main_BannerImageURLs.size() && !Main_BannerImageURLs[i].empty()) {
            co_await LoadBannerImage(Main_BannerImageURLs[i], FeedSet::Main, &image);
        }
        // The load above can suspend the routine, so the index is checked against the list again.
        // A screen without an image URL gets a default texture in place of the blank.
        if (i < Main_BannerTextures.size()) Main_BannerTextures[i] = std::move(image);
    }

    co_await bl::end_of_frame();
    // Set after the loop, so the flag does not go up while banners are still loading;
    // OnIASComplete comes last and finds flag and time in place.
    main_ias_ready_ = true;
    main_last_updated_ = engine().time();
    DebugLog("Main IAS marked as ready!");
    OnIASComplete();
}

// Unlike the main sequence, this one passes the current lists into the work and takes them back
// whole, and adds textures without placeholders. A failed feed load ends it before the ready flag
// and OnIASComplete.
bl::Routine IAS_Manager::FetchBackscreenBanners(bool SkipInstalledCheck) {
    using promo::FeedSet;
    DebugLog(std::string("Fetching backscreen banners..") + (SkipInstalledCheck ? kRerunText : ""));

    if (BackscreenRootNode.is_none()) {
        co_await LoadFeed(FeedSet::Backscreen, IAS_AdURL_Backscreen, &BackscreenRootNode);
        if (BackscreenRootNode.is_none()) co_return;
    }

    // The lists are sifted off the frame, run and re-run, and taken over
    // whole, so that nothing sees them half built.
    promo::BackscreenSequence sequence;
    std::function<promo::BackscreenSequence()> sift =
        [root = BackscreenRootNode, installed = installed_apps_, skip = SkipInstalledCheck,
         limit = Backscreen_AdLimit, urls = Backscreen_BannerURLs, images = Backscreen_BannerImageURLs] {
            return promo::backscreen_sequence(root, installed, skip, limit, urls, images);
        };
    co_await OffFrame(std::move(sift), &sequence);
    if (sequence.runs.empty()) {
        // The work failed: the lists stay as they are.
        sequence.runs.emplace_back();
        sequence.runs.back().urls = Backscreen_BannerURLs;
        sequence.runs.back().image_urls = Backscreen_BannerImageURLs;
    }
    for (std::size_t i = 0; i < sequence.runs.size(); ++i) {
        const promo::BackscreenRun& run = sequence.runs[i];
        if (i > 0) {
            DebugLog("Less than " + std::to_string(Backscreen_AdLimit) +
                     " games in slot installed (Backscreen)");
            DebugLog(std::string("Fetching backscreen banners..") + kRerunText);
        }
        for (const auto& p : run.problems) FeedProblem(FeedSet::Backscreen, p);
        for (int screen : run.screens) engine().log().write(std::to_string(screen));
    }
    Backscreen_BannerURLs = std::move(sequence.runs.back().urls);
    Backscreen_BannerImageURLs = std::move(sequence.runs.back().image_urls);
    bl::Engine& eng = engine();
    // Comes before the image loop, which loads just the first Backscreen_AdLimit entries of the
    // order this leaves. Both lists go in together so that a URL keeps the index of its image.
    promo::shuffle_in_step(Backscreen_BannerURLs, Backscreen_BannerImageURLs,
                           [&eng](int low, int high) { return eng.random_range(low, high); });
    // A negative limit is raised to 0 first: cast directly, -1 would become the largest size_t and
    // the list would look too short.
    if (Backscreen_BannerImageURLs.size() < static_cast<std::size_t>(std::max(Backscreen_AdLimit, 0))) {
        FeedProblem(FeedSet::Backscreen, "only " + std::to_string(Backscreen_BannerImageURLs.size()) +
                                             " games listed, fewer than the " +
                                             std::to_string(Backscreen_AdLimit) + " that get images");
    }

    // Stops at the limit or at the end of the list, whichever comes first: limit 5 with 3 images
    // loads 3.
    for (int i = 0; i < Backscreen_AdLimit && static_cast<std::size_t>(i) < Backscreen_BannerImageURLs.size();
         ++i) {
        bl::Texture image;
        co_await LoadBannerImage(Backscreen_BannerImageURLs[static_cast<std::size_t>(i)], FeedSet::Backscreen,
                                 &image);
        Backscreen_BannerTextures.push_back(std::move(image));
        engine().log().write(game::log_lines::BackscreenCount +
                             std::to_string(Backscreen_BannerTextures.size()));
    }

    co_await bl::end_of_frame();
    backscreen_ias_ready_ = true;
    backscreen_last_updated_ = engine().time();
    DebugLog("Backscreen IAS marked as ready!");
    OnIASComplete();
}
