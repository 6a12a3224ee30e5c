/*
 * Runs the banner manager and its views in a test game against a local HTTP server and a temporary
 * data directory. A test first serves a feed and images, then starts the game and pumps frames
 * until both banner sets are ready, and finally compares link lists, textures, stored positions,
 * cache files and request counts. Images are told apart by their pixel width. A relaunch builds a
 * new game on the same directory while the server and its counts live on, which separates what is
 * kept in memory from what is kept on disk.
 */
#include "game/promo/ias_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "game/promo/banner_cache.h"
#include "game/promo/ias_handler.h"
#include "game/state/pref_keys.h"
#include "platform/engine/background.h"
#include "platform/ui/ui.h"
#include "tests/game/promo/promo_fixture.h"

namespace promo::test {
namespace {

namespace fs = std::filesystem;
using bl::test::CannedResponse;
using bl::test::HttpTestServer;

// The backscreen set loads no images, so that every image request is the main set's.
void MainImagesOnly(bl::ComponentData& m) { m.set("Backscreen_AdLimit", 0); }

// Members are destroyed in reverse order, so the game goes first, while its directory and the
// server still exist. The game is built before the test body but does nothing with the feed until
// start, which leaves time to serve content and place files.
class IasManagerTest : public ::testing::Test {
protected:
    HttpTestServer server;
    TempDir dir;
    std::unique_ptr<PromoApp> app = std::make_unique<PromoApp>(dir.path());

    std::string img(const std::string& name) { return server.url("/img/" + name); }
    // The image may be named separately, with a "?" and a timestamp if needed; otherwise it is the
    // id with ".png".
    Slot game(const std::string& slotid, const std::string& id, const std::string& image = "") {
        return {slotid, "market://details?id=" + id, img(image.empty() ? id + ".png" : image)};
    }
    void serve_feed(const std::string& text) {
        server.serve("/ad/1.json", CannedResponse::ok(text, "application/json"));
    }
    // The width serves as the identity of the image in later checks.
    void serve_image(const std::string& name, int width) {
        server.serve("/img/" + name, CannedResponse::ok(png(width), "image/png"));
    }
    std::string feed_url() { return server.url("/ad/1.json"); }
    /// A new launch of the game on the same data directory.
    void relaunch() {
        // The old game has to be gone before the new one opens the same directory. Assigning alone
        // would build the new one first and have both alive for a moment.
        app.reset();
        app = std::make_unique<PromoApp>(dir.path());
    }
    // Needs a main set that is ready, since a reset before that does nothing. The check that
    // readiness drops at once matters: otherwise the wait could end immediately on the old state.
    bool reset_main_and_wait() {
        app->manager().ResetMainBanners();
        EXPECT_FALSE(app->manager().Main_IASReady());
        return app->pump_until([&] { return app->manager().Main_IASReady(); });
    }
};

// Reading order is g4, g3, g2, g1 with the position moved on before use, so the first launch shows
// index 1, g3, whose image is 13 wide. Three resets go through positions 2, 3 and 0, and the next
// launch steps from the stored 0 to g3 again.
TEST_F(IasManagerTest, MainSetRotatesAcrossResetsAndLaunches) {
    serve_feed(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2"), game("s1c", "com.o.g3"),
                     game("s1d", "com.o.g4")}));
    for (int i = 1; i <= 4; ++i) serve_image("com.o.g" + std::to_string(i) + ".png", 10 + i);
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("isAd1", true); }));
    ASSERT_TRUE(app->both_ready());
    EXPECT_EQ(app->manager().Main_BannerURLs, std::vector<std::string>{"market://details?id=com.o.g3"});
    ASSERT_EQ(app->manager().Main_BannerTextures.size(), 1u);
    ASSERT_TRUE(app->manager().Main_BannerTextures[0]);
    EXPECT_EQ(app->manager().Main_BannerTextures[0]->width, 13);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(app->app().prefs().get_int(game::keys::ias_slot(1), -1), 1);

    const char* next[] = {"com.o.g2", "com.o.g1", "com.o.g4"};
    for (const char* id : next) {
        ASSERT_TRUE(reset_main_and_wait());
        EXPECT_EQ(app->manager().Main_BannerURLs,
                  std::vector<std::string>{std::string("market://details?id=") + id});
    }
    // One download for the main set and one for the backscreen set. The three resets add none, so
    // they work from the feed already held.
    EXPECT_EQ(server.request_count("/ad/1.json"), 2u) << "each set downloads the feed once";
    EXPECT_EQ(app->app().prefs().get_int(game::keys::ias_slot(1), -1), 0);

    relaunch();
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("isAd1", true); }));
    ASSERT_TRUE(app->both_ready());
    EXPECT_EQ(app->manager().Main_BannerURLs, std::vector<std::string>{"market://details?id=com.o.g3"})
        << "the position is remembered from one launch to the next";
}

// Without isAd1 the position is read but not moved on. The key holds 0, so each fetch shows index
// 1 of g3, g2, g1, which is g2, and the key still holds 0 after three resets.
TEST_F(IasManagerTest, UnflaggedScreenKeepsItsEntryAndItsKey) {
    serve_feed(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2"), game("s1c", "com.o.g3")}));
    app->app().prefs().set_int(game::keys::ias_slot(1), 0);
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    for (int fetch = 0; fetch < 3; ++fetch) {
        EXPECT_EQ(app->manager().Main_BannerURLs, std::vector<std::string>{"market://details?id=com.o.g2"});
        ASSERT_TRUE(reset_main_and_wait());
    }
    EXPECT_EQ(app->app().prefs().get_int(game::keys::ias_slot(1), -1), 0);
}

TEST_F(IasManagerTest, InstalledGamesLeftOutAndAFullyInstalledScreenRerun) {
    // The last name is not in the feed. It shows that the list is kept as reported, in its order,
    // and that a name without an entry changes nothing.
    app->installed({"com.quillfen.a3", "com.quillfen.b1", "com.quillfen.b2", "com.crestel.c9"});
    serve_feed(
        feed({game("x2a", "com.quillfen.b1"), game("x2b", "com.quillfen.b2"), game("x1a", "com.quillfen.a1"),
              game("x1b", "com.quillfen.a2"), game("x1c", "com.quillfen.a3")}));
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    auto& m = app->manager();
    EXPECT_EQ(m.InstalledApps(), (std::vector<std::string>{"com.quillfen.a3", "com.quillfen.b1",
                                                           "com.quillfen.b2", "com.crestel.c9"}));
    EXPECT_TRUE(app->has_log("All games in slot installed (Main) Screen ID: 2"));
    ASSERT_EQ(m.Main_BannerURLs.size(), 2u);
    // Screen 1: a2, a1 eligible, position 1 → a1. Screen 2 chooses among its installed games.
    EXPECT_EQ(m.Main_BannerURLs[0], "market://details?id=com.quillfen.a1");
    // Screen 2 reads b2, b1. Once installed games are let back in, position 1 gives b1.
    EXPECT_EQ(m.Main_BannerURLs[1], "market://details?id=com.quillfen.b1");
    // The backscreen set re-ran too (two games not installed): every game, each once.
    std::multiset<std::string> listed(m.Backscreen_BannerURLs.begin(), m.Backscreen_BannerURLs.end());
    // Equal sizes of multiset and set mean that no game is listed twice.
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), 5u);
    // The list holds all five links, but only the first three get a texture slot. No images are
    // served here, so this counts places and not pictures.
    EXPECT_EQ(m.Backscreen_BannerTextures.size(), 3u);
    EXPECT_TRUE(app->has_log("test>>>>>>3"));
}

// The two links to com.o.one share the text after the "=", so the second is dropped and four games
// remain. No order can be foreseen, so the test checks content and pairing and then looks for a
// change of order.
TEST_F(IasManagerTest, BackscreenListsAGameOnceAndShufflesByTheGameRandomSource) {
    serve_feed(feed({game("s1a", "com.o.one"),
                     {"s1b", "https://shop.example/apps?id=com.o.one", img("x.png")},
                     game("s2a", "com.o.two"),
                     game("s2b", "com.o.three"),
                     game("s3a", "com.o.four")}));
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    auto first = app->manager().Backscreen_BannerURLs;
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(std::count(first.begin(), first.end(), "https://shop.example/apps?id=com.o.one"), 0);
    // The lists stay in step through the shuffle.
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The id behind the "=" gives the image name that has to stand at the same index.
        const std::string id = first[i].substr(first[i].find('=') + 1);
        EXPECT_EQ(app->manager().Backscreen_BannerImageURLs[i], img(id + ".png"));
    }
    // Four games have 24 orders. If all are equally likely, six resets that each repeat the first
    // order have a chance of about 1 in 190 million.
    std::set<std::vector<std::string>> orders{first};
    for (int reset = 0; reset < 6; ++reset) {
        app->manager().ResetBackscreenBanners();
        ASSERT_TRUE(app->pump_until([&] { return app->manager().Backscreen_IASReady(); }));
        orders.insert(app->manager().Backscreen_BannerURLs);
    }
    EXPECT_GT(orders.size(), 1u) << "a reset shuffles anew";
}

// Both games use the same image address, so it does not matter which of them the main set shows:
// any further request would mean that the memory or the file was passed over.
TEST_F(IasManagerTest, ImagesLoadedOnceComeFromMemoryThenFromTheFile) {
    serve_feed(feed({game("s1a", "com.o.g1", "b.png?77"), game("s1b", "com.o.g2", "b.png?77")}));
    serve_image("b.png", 21);
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("isAd1", true); }));
    ASSERT_TRUE(app->both_ready());
    // The exact number depends on how the loads of the two sets overlap, so later checks compare
    // with this count and not with a fixed one.
    const auto after_first = server.request_count("/img/b.png");
    EXPECT_GE(after_first, 1u);
    EXPECT_LE(after_first, 2u) << "overlapping loads of one image may both go out";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(reset_main_and_wait());
    EXPECT_EQ(server.request_count("/img/b.png"), after_first) << "later loads come from memory";
    // The map is keyed by the address without its "?77" and holds the number as the value.
    EXPECT_EQ(app->manager().CachedURLs.at(img("b.png")), 77);

    const fs::path file = app->cache_dir() / cache_file_name(img("b.png"), 77).full;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read_file(file), png(21));
    // Ten days is old enough to show a refreshed write time and well below the thirty days after
    // which the cleanup would delete the file.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
    fs::last_write_time(file, old);

    relaunch();
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    EXPECT_EQ(server.request_count("/img/b.png"), after_first) << "a new launch reads the cached file";
    ASSERT_TRUE(app->manager().Main_BannerTextures.at(0));
    EXPECT_EQ(app->manager().Main_BannerTextures[0]->width, 21);
    EXPECT_GT(fs::last_write_time(file), old + std::chrono::hours(24))
        << "a file used gets a fresh write time";
}

// Space, # and % have meanings of their own in URLs, so a path put into a file URL as it stands
// would name something else.
TEST_F(IasManagerTest, CachedFilesAreReadFromADataDirectoryWithOddCharacters) {
    const fs::path odd = dir.path() / "my data #1 100%";
    serve_feed(feed({game("s1a", "com.o.g1", "b.png?3")}));
    serve_image("b.png", 8);
    for (int launch = 0; launch < 2; ++launch) {
        // The game lives for one round of the loop, so the second round is a new launch that finds
        // the file but no image in memory.
        PromoApp odd_app(odd);
        // With the backscreen set loading nothing, the main set sends the only image request, and
        // the count of 1 is exact.
        odd_app.start(feed_at(feed_url(), MainImagesOnly));
        ASSERT_TRUE(odd_app.both_ready());
        ASSERT_TRUE(odd_app.manager().Main_BannerTextures.at(0));
        EXPECT_EQ(odd_app.manager().Main_BannerTextures[0]->width, 8);
    }
    EXPECT_EQ(server.request_count("/img/b.png"), 1u) << "the second launch read the file";
}

// The timestamp is part of the cache file name, so "?2" does not find the file written for "?1"
// and downloads again. The old file stays; nothing deletes it when it is replaced by a newer one.
TEST_F(IasManagerTest, NewTimestampMeansANewFile) {
    serve_feed(feed({game("s1a", "com.o.g1", "b.png?1")}));
    serve_image("b.png", 5);
    app->start(feed_at(feed_url(), MainImagesOnly));
    ASSERT_TRUE(app->both_ready());
    relaunch();
    serve_feed(feed({game("s1a", "com.o.g1", "b.png?2")}));
    app->start(feed_at(feed_url(), MainImagesOnly));
    ASSERT_TRUE(app->both_ready());
    EXPECT_TRUE(fs::exists(app->cache_dir() / cache_file_name(img("b.png"), 1).full));
    EXPECT_TRUE(fs::exists(app->cache_dir() / cache_file_name(img("b.png"), 2).full));
    EXPECT_EQ(server.request_count("/img/b.png"), 2u);
}

// Covers a file with the wrong content and an empty one. In both cases the set still becomes ready
// with the proper image in the same launch, and the file is overwritten with it.
TEST_F(IasManagerTest, UnreadableCachedFileIsReplacedInTheSamePass) {
    serve_feed(feed({game("s1a", "com.o.g1", "b.png?9")}));
    serve_image("b.png", 33);
    const fs::path file = dir.path() / "ias_banner_cache" / cache_file_name(img("b.png"), 9).full;
    for (const std::string& garbage : {std::string("this is no image"), std::string()}) {
        write_file(file, garbage);
        // The server counts on across the rounds, so each round compares with its own starting
        // value.
        const auto before = server.request_count("/img/b.png");
        app->start(feed_at(feed_url(), MainImagesOnly));
        ASSERT_TRUE(app->both_ready());
        EXPECT_EQ(server.request_count("/img/b.png"), before + 1);
        EXPECT_EQ(read_file(file), png(33));
        ASSERT_TRUE(app->manager().Main_BannerTextures.at(0));
        EXPECT_EQ(app->manager().Main_BannerTextures[0]->width, 33);
        // Drops the image from memory, so that the next round has to look at the file again.
        relaunch();
    }
}

// The widths 3 and 40 tell the old file from the download. Turning caching off skips reading the
// file, yet the download is still written to it. An address without "?" uses timestamp 0 in the
// file name.
TEST_F(IasManagerTest, WithoutCachingAnExistingFileIsDownloadedAgain) {
    serve_feed(feed({game("s1a", "com.o.g1", "b.png")}));
    serve_image("b.png", 40);
    const fs::path file = dir.path() / "ias_banner_cache" / cache_file_name(img("b.png"), 0).full;
    write_file(file, png(3));
    app->start(feed_at(
        feed_url(), [](bl::ComponentData& m) { m.set("UseCaching", false).set("Backscreen_AdLimit", 0); }));
    ASSERT_TRUE(app->both_ready());
    EXPECT_EQ(server.request_count("/img/b.png"), 1u);
    EXPECT_EQ(read_file(file), png(40));
}

// Nothing is served under this name, so the download fails. The set becomes ready all the same,
// with an empty texture at the index of the link, so that links and textures keep matching by
// position.
TEST_F(IasManagerTest, FailedImageDownloadKeepsItsPlaceAndLeavesTheCachedFile) {
    serve_feed(feed({game("s1a", "com.o.g1", "missing.png")}));
    const fs::path file = dir.path() / "ias_banner_cache" / cache_file_name(img("missing.png"), 0).full;
    write_file(file, png(7));
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("UseCaching", false); }));
    ASSERT_TRUE(app->both_ready());
    EXPECT_EQ(app->manager().Main_BannerURLs.size(), 1u);
    ASSERT_EQ(app->manager().Main_BannerTextures.size(), 1u);
    EXPECT_FALSE(app->manager().Main_BannerTextures[0]);
    EXPECT_EQ(read_file(file), png(7)) << "a failed download does not overwrite a good file";
}

// The feed runs from screen 3 down to 1, so the textures at index 0 to 2 belong to screens 1 to 3.
// Only screen 2 is included; the others get a placeholder 100 wide, which keeps the places in
// order.
TEST_F(IasManagerTest, IncludedScreensOnlyGetImages) {
    serve_feed(feed({game("s3a", "com.o.c"), game("s2a", "com.o.b"), game("s1a", "com.o.a")}));
    for (auto n : {"com.o.a.png", "com.o.b.png", "com.o.c.png"}) serve_image(n, 9);
    app->start(
        feed_at(feed_url(), [](bl::ComponentData& m) { m.set("includedScreenIDs", bl::Value::List{2}); }));
    ASSERT_TRUE(app->both_ready());
    const auto& t = app->manager().Main_BannerTextures;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0]->width, 100) << "blank placeholder";
    EXPECT_EQ(t[1]->width, 9);
    EXPECT_EQ(t[2]->width, 100);
    // Screen 1 is not included, so the main set asks for nothing here and the single request is
    // the backscreen's.
    EXPECT_EQ(server.request_count("/img/com.o.a.png"), 1u) << "the backscreen set loads its own three";
}

// A file goes only if it lies directly in the cache directory, is named like a cache file or its
// ".part", and is thirty days old or more. The other rows break one of these conditions each: a
// foreign name, a subdirectory, a place outside the cache, or an age a minute short.
TEST_F(IasManagerTest, CleanupDeletesCachedFilesUnusedForThirtyDays) {
    serve_feed(feed({game("s1a", "com.o.g1", "fresh.png")}));
    serve_image("fresh.png", 4);
    const fs::path cache = dir.path() / "ias_banner_cache";
    const auto now = fs::file_time_type::clock::now();
    const auto thirty_days = std::chrono::hours(24 * 30);
    struct File {
        fs::path path;
        fs::file_time_type written;
        bool stays;
    };
    const std::vector<File> files = {
        {cache / cache_file_name("http://h/old.png", 1).full, now - thirty_days, false},
        {cache / cache_file_name("http://h/older", 0).full, now - thirty_days * 3, false},
        // The cleanup runs a moment after `now`; a minute keeps this one clear of the edge.
        {cache / cache_file_name("http://h/young.png", 1).full, now - thirty_days + std::chrono::minutes(1),
         true},
        {cache / (cache_file_name("http://h/part.png", 1).full + ".part"), now - thirty_days, false},
        {cache / "notes.txt", now - thirty_days * 2, true},
        {cache / "sub" / cache_file_name("http://h/nested.png", 1).full, now - thirty_days * 2, true},
        {dir.path() / cache_file_name("http://h/top.png", 1).full, now - thirty_days * 2, true},
        {dir.path() / "banner_1234.png", now - thirty_days * 2, true},
    };
    for (auto& f : files) {
        write_file(f.path, "x");
        // Set after the writing, which would otherwise leave the current time on the file.
        fs::last_write_time(f.path, f.written);
    }
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    EXPECT_TRUE(app->manager().CacheCleanedThisSession);
    for (auto& f : files) EXPECT_EQ(fs::exists(f.path), f.stays) << f.path;
    EXPECT_TRUE(fs::exists(cache / cache_file_name(img("fresh.png"), 0).full));
}

// The image cannot be loaded and no old files were placed, yet the flag has to be set: the cleanup
// does not wait for a successful download.
TEST_F(IasManagerTest, CleanupRunsOnceEvenWithoutFiles) {
    serve_feed(feed({game("s1a", "com.o.g1", "none.png")}));
    app->start(feed_at(feed_url()));
    ASSERT_TRUE(app->both_ready());
    EXPECT_TRUE(app->manager().CacheCleanedThisSession);
}

// Feeds the cache with image names that climb out of a directory, plainly, percent-encoded or with
// backslashes, and with names that are too long, have no stem or contain a NUL. Files may appear
// only under names the cache makes itself, directly in its own directory.
TEST_F(IasManagerTest, FeedNamesNeverReachOutsideTheCacheDirectory) {
    const std::vector<std::string> evil = {
        "/img/..%2F..%2F..%2Fescape1.png?1",
        "/img/%2e%2e/%2e%2e/escape2.png",
        "/img/a/../../../../escape3.png",
        "/img/..\\..\\escape4.png",
        "/img/" + std::string(1500, 'n') + ".png",
        "/img/.png",
        "/img/...",
        "/img/a.p%00ng",
    };
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < evil.size(); ++i) {
        slots.push_back({"s1" + std::to_string(i), "market://details?id=com.o.e" + std::to_string(i),
                         server.url(evil[i])});
        // Served without the query part, so the images can really arrive and be written; with
        // failed downloads the walk below would have little to look at.
        server.serve(evil[i].substr(0, evil[i].find('?')), CannedResponse::ok(png(6), "image/png"));
    }
    // A NUL in the URL itself (JSON "\u0000").
    std::string text = feed(slots);
    // The feed text ends in "]}", so two characters before the end is the place for one more array
    // element.
    text.insert(
        text.size() - 2,
        R"(,{"slotid":"s1z","adurl":"market://details?id=z","imgurl":"http://127.0.0.1:1/x\u0000/../y.png"})");
    serve_feed(text);
    // Every banner on screen 1 gets loaded: backscreen limit as large as the list.
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("Backscreen_AdLimit", 20); }));
    ASSERT_TRUE(app->both_ready());

    // Both sides are made canonical, since the temporary directory may be reached through a
    // symbolic link and the comparison of parents would then fail.
    const fs::path root = fs::weakly_canonical(dir.path());
    const fs::path cache = root / "ias_banner_cache";
    std::size_t cached = 0;
    for (auto& e : fs::recursive_directory_iterator(dir.path())) {
        const fs::path p = fs::weakly_canonical(e.path());
        if (p.parent_path() == cache) {
            EXPECT_TRUE(is_cache_file_name(p.filename().string())) << p;
            EXPECT_LE(p.filename().string().size(), 100u);
            ++cached;
        } else {
            // Also covers the cache directory itself, which the walk visits and whose parent is
            // the root.
            EXPECT_EQ(p.parent_path(), root) << "only the cache writes banners: " << p;
        }
    }
    // Makes sure that enough images were cached for the checks in the loop to mean something.
    EXPECT_GE(cached, 5u);
    for (const char* name : {"escape1.png", "escape2.png", "escape3.png", "escape4.png"}) {
        EXPECT_FALSE(fs::exists(root.parent_path() / name)) << name;
        EXPECT_FALSE(fs::exists(fs::path("/tmp") / name)) << name;
    }
}

// Only text that is no feed at all keeps the sets from becoming ready. Where the feed itself is
// sound, bad entries are left out one by one, and even an empty list of slots counts as ready.
TEST_F(IasManagerTest, BrokenFeedsLeaveTheGameRunning) {
    const std::string ok_entry =
        R"({"slotid":"s1a","adurl":"market://details?id=com.o.ok","imgurl":"http://127.0.0.1:1/i.png"})";
    struct Case {
        const char* what;
        std::string text;
        bool ready;  // the sets become ready (with whatever entries keep the contract)
    };
    const std::vector<Case> cases = {
        {"not JSON", "<html>oops</html>", false},
        {"no slots", R"({"ads":[]})", false},
        {"slots not an array", R"({"slots":"many"})", false},
        {"members missing", R"({"slots":[{"slotid":"s1a"},)" + ok_entry + "]}", true},
        {"members not strings", R"({"slots":[{"slotid":1,"adurl":2,"imgurl":3},)" + ok_entry + "]}", true},
        {"slotid too short", R"({"slots":[{"slotid":"1","adurl":"a=b","imgurl":"i"},)" + ok_entry + "]}",
         true},
        {"screen digit not a digit",
         R"({"slots":[{"slotid":"sxa","adurl":"a=b","imgurl":"i"},)" + ok_entry + "]}", true},
        {"gaps", R"({"slots":[{"slotid":"s4a","adurl":"a=four","imgurl":"i"},)" + ok_entry + "]}", true},
        {"entries of every kind", R"({"slots":[null,true,[],{},"s",)" + ok_entry + "]}", true},
        {"empty", R"({"slots":[]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve_feed(c.text);
        app->start(feed_at(feed_url()));
        if (c.ready) {
            ASSERT_TRUE(app->both_ready());
        } else {
            // The two feeds download side by side: wait for both verdicts.
            ASSERT_TRUE(app->pump_until([&] {
                return !app->logs_starting("IAS feed (Backscreen)").empty() &&
                       !app->logs_starting("IAS feed (Main): ").empty();
            }));
            // A few more frames give a set that wrongly becomes ready after its error the chance
            // to show it.
            app->frames(5);
            EXPECT_FALSE(app->manager().Main_IASReady());
            EXPECT_FALSE(app->manager().Backscreen_IASReady());
        }
        // Compares the text, since c.what is only a pointer. The empty feed is the one case with
        // nothing to report.
        if (std::string(c.what) != "empty") {
            EXPECT_FALSE(app->logs_starting("IAS feed (Main): ").empty());
        }
        // Each case has at most one usable entry for the main set. In "gaps" the entry of screen 4
        // cannot follow screen 1 and is left out.
        EXPECT_LE(app->manager().Main_BannerURLs.size(), 1u);
        // Resets are called on ready sets and on sets that never became ready, and the relaunch
        // may come in the middle of a rebuild. None of this may stop the game.
        app->manager().ResetMainBanners();
        app->manager().ResetBackscreenBanners();
        app->frames(3);
        relaunch();
    }
}

// A hanging server gives neither a result nor an error, so there is nothing to wait for but time:
// the game is pumped for half a second with a condition that stays false. The 404 gives an error
// line for each set, which can be awaited.
TEST_F(IasManagerTest, DeadServersLeaveTheSetsNotReady) {
    server.serve("/hang.json", CannedResponse::hanging());
    server.serve("/gone.json", CannedResponse::error(404, "Not Found"));
    for (const char* path : {"/hang.json", "/gone.json"}) {
        SCOPED_TRACE(path);
        app->start(feed_at(server.url(path)));
        const bool hang = std::string(path) == "/hang.json";
        if (hang) {
            app->pump_until([] { return false; }, std::chrono::milliseconds(500));
        } else {
            // The two feeds download side by side: either may fail first.
            ASSERT_TRUE(app->pump_until([&] {
                return app->logs_starting("IAS feed (Backscreen)").size() == 1 &&
                       app->has_log("IAS feed (Main): the feed could not be downloaded: HTTP 404");
            }));
        }
        EXPECT_FALSE(app->manager().Main_IASReady());
        EXPECT_FALSE(app->manager().Backscreen_IASReady());
        app->manager().ResetMainBanners();  // nothing to reset
        app->frames(2);
        EXPECT_FALSE(app->manager().Main_IASReady());
        relaunch();  // the hanging transfer is cancelled with the app
    }
}

// Starts with no feed address set. The default host ends in .invalid, a top-level domain reserved
// so that it never resolves, so both sets have to report a failure.
TEST_F(IasManagerTest, TheDefaultEndpointNeverLeavesTheMachine) {
    app->start({});
    ASSERT_TRUE(app->pump_until([&] { return app->logs_starting("IAS feed").size() == 2; }));
    EXPECT_EQ(app->manager().IAS_AdURL, "http://ads.brisklane.invalid/ad/1.json");
    EXPECT_NE(app->logs_starting("IAS feed (Main)").at(0).find("never resolves"), std::string::npos);
}

// --- Banner views ---------------------------------------------------------------

void add_view(bl::SceneBuilder& b, const std::string& name, int banner, bool backscreen) {
    auto v = b.object(name);
    v.add("RawImage");
    // The name serves both to wire the click to this object and to find the view again in the
    // tests.
    v.add("Button").set("onClick", bl::on_click(name, "FncBtnPress"));
    // Banner numbers start at 1, so bannerID 1 shows the texture at index 0 of its set.
    v.add("IAS_Handler").set("bannerID", banner).set("backscreen_ad", backscreen);
}

// Both lookups are used unchecked, so the view has to exist and carry a RawImage, as those made by
// add_view do.
bl::RawImage& raw(PromoApp& app, const std::string& name) {
    return *app.engine().find_any(name)->get_component<bl::RawImage>();
}

// Reading order is a2, a on screen 1 and b on screen 2. The first fetch shows index 1, a; the
// reset wraps to index 0, a2, so the view has to change its picture. Two views may share a banner,
// and a number beyond the last screen shows nothing and opens nothing.
TEST_F(IasManagerTest, ViewsShowTheirBannerAndOpenItsLink) {
    serve_feed(feed({game("s2a", "com.o.b"), game("s1a", "com.o.a"), game("s1b", "com.o.a2")}));
    serve_image("com.o.a.png", 11);
    serve_image("com.o.a2.png", 12);
    serve_image("com.o.b.png", 13);
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("isAd1", true); }),
               [](bl::SceneBuilder& b) {
                   add_view(b, "Main1", 1, false);
                   add_view(b, "Main2", 2, false);
                   add_view(b, "Twin2", 2, false);
                   add_view(b, "Main9", 9, false);
                   add_view(b, "Back1", 1, true);
               });
    app->frames(1);
    EXPECT_EQ(raw(*app, "Main1").color, (bl::Color{1, 1, 1, 0})) << "invisible until the set is ready";
    bl::Button* button = app->engine().find_any("Main1")->get_component<bl::Button>();
    button->click();
    EXPECT_TRUE(app->engine().drain_opened().empty()) << "a tap before the set is ready opens nothing";
    EXPECT_TRUE(app->has_log("Main1: I am clicked."));

    ASSERT_TRUE(app->both_ready());
    // Gives the views frames in which to notice that the set is ready and take over their texture.
    app->frames(2);
    auto& m = app->manager();
    EXPECT_EQ(raw(*app, "Main1").texture, m.Main_BannerTextures[0]);
    EXPECT_EQ(raw(*app, "Main1").color, (bl::Color{1, 1, 1, 1}));
    EXPECT_EQ(raw(*app, "Main2").texture, raw(*app, "Twin2").texture);
    EXPECT_EQ(raw(*app, "Back1").texture, m.Backscreen_BannerTextures[0]);
    EXPECT_FALSE(raw(*app, "Main9").texture) << "no screen 9: the view stays invisible";
    EXPECT_EQ(raw(*app, "Main9").color.a, 0);

    // Three clicks but two links: each twin opens the shared one, and Main9 has no banner to open.
    app->engine().find_any("Main2")->get_component<bl::Button>()->click();
    app->engine().find_any("Twin2")->get_component<bl::Button>()->click();
    app->engine().find_any("Main9")->get_component<bl::Button>()->click();
    EXPECT_EQ(app->engine().drain_opened(),
              (std::vector<std::string>{"market://details?id=com.o.b", "market://details?id=com.o.b"}));

    // A reset: views keep the old image until the set is ready again.
    const bl::Texture before = raw(*app, "Main1").texture;
    const bl::Texture back_before = raw(*app, "Back1").texture;
    m.ResetMainBanners();
    app->frames(1);
    EXPECT_EQ(raw(*app, "Main1").texture, before);
    ASSERT_TRUE(app->pump_until([&] { return m.Main_IASReady(); }));
    app->frames(2);
    EXPECT_EQ(raw(*app, "Main1").texture, m.Main_BannerTextures[0]);
    EXPECT_NE(raw(*app, "Main1").texture, before) << "screen 1 moved on to its other game";
    // The two sets are reset separately, so a main reset leaves the backscreen view as it was.
    EXPECT_EQ(raw(*app, "Back1").texture, back_before);
}

// The feed runs from screen 5 down to 1, so view Vn shows screen n. Links of other schemes still
// take their place in the list; they are refused at the click, with one log line each. The images
// are not served, and the clicks work all the same.
TEST_F(IasManagerTest, OnlyWebAndStoreLinksAreOpened) {
    serve_feed(feed({{"s5a", "https://games.example/get?id=e", img("i.png")},
                     {"s4a", "http://games.example/get?id=d", img("i.png")},
                     {"s3a", "javascript:alert(1)//?id=c", img("i.png")},
                     {"s2a", "file:///etc/passwd?id=b", img("i.png")},
                     {"s1a", "market://details?id=com.o.a", img("i.png")}}));
    app->start(feed_at(feed_url()), [](bl::SceneBuilder& b) {
        for (int i = 1; i <= 5; ++i) add_view(b, "V" + std::to_string(i), i, false);
    });
    ASSERT_TRUE(app->both_ready());
    for (int i = 1; i <= 5; ++i) {
        app->engine().find_any("V" + std::to_string(i))->get_component<bl::Button>()->click();
    }
    EXPECT_EQ(app->engine().drain_opened(),
              (std::vector<std::string>{"market://details?id=com.o.a", "http://games.example/get?id=d",
                                        "https://games.example/get?id=e"}));
    EXPECT_EQ(app->logs_starting("IAS banner link not opened").size(), 2u);
}

// The scene holds a view but no manager, so the view has to cope with finding none, both in its
// frames and on a click.
TEST_F(IasManagerTest, ViewsWithoutAManagerStayInvisible) {
    app->engine().register_scene("Views", [] {
        bl::SceneBuilder b("Views");
        add_view(b, "Lonely", 1, false);
        return std::move(b).build();
    });
    app->app().start("Views");
    app->frames(5);
    EXPECT_EQ(raw(*app, "Lonely").color.a, 0);
    app->engine().find_any("Lonely")->get_component<bl::Button>()->click();
    EXPECT_TRUE(app->engine().drain_opened().empty());
}

TEST_F(IasManagerTest, LargeFeedsAreParsedAndSiftedOffTheFrame) {
    // As many games as a feed may list, each with a long link of its own: the
    // backscreen duplicate test compares every pair.
    std::vector<Slot> slots;
    // The 256 entries just fill the feed cap, and each link of about 1930 characters stays below
    // the limit of 2048. The keys are nearly as long as the links and make 32640 pairs to compare,
    // which is enough work to be noticed on a frame.
    for (int i = 0; i < 256; ++i) {
        const std::string id = "com.o.g" + std::to_string(i);
        slots.push_back({"s1" + std::to_string(i % 10),
                         "market://details?id=" + id + "&ref" + std::string(1900, 'x'), img(id + ".png")});
    }
    serve_feed(feed(slots));
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("Backscreen_AdLimit", 0); }));
    auto* background = app->engine().service<bl::Background>();
    ASSERT_NE(background, nullptr);
    bool handed_off = false;
    ASSERT_TRUE(app->pump_until([&] {
        // Remembers a single sighting, because the background queue is empty again by the time the
        // sets are ready.
        handed_off = handed_off || background->pending() > 0;
        // The manager may not exist yet when the condition is first asked, so the pointer is
        // checked before use.
        auto* m = IAS_Manager::Instance.get();
        return m && m->Main_IASReady() && m->Backscreen_IASReady();
    }));
    EXPECT_TRUE(handed_off) << "the feed's passes ran on the frame";
    EXPECT_EQ(app->manager().Backscreen_BannerURLs.size(), 256u);
    // All the games are on screen 1, so the main set shows a single banner.
    EXPECT_EQ(app->manager().Main_BannerURLs.size(), 1u);
}

// Two games alternate: index 1 is g1, and one reset wraps to g2. A second reset caused by the held
// key would lead back to g1, so the last comparison notices it. The key is released only after the
// rebuild for that reason.
TEST_F(IasManagerTest, KeyGResetsTheMainSet) {
    serve_feed(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2")}));
    app->start(feed_at(feed_url(), [](bl::ComponentData& m) { m.set("isAd1", true); }));
    ASSERT_TRUE(app->both_ready());
    const auto first = app->manager().Main_BannerURLs;
    app->engine().keyboard().press('g');
    app->frames(1);
    EXPECT_FALSE(app->manager().Main_IASReady());
    // The feed is kept and the images are in memory: the rebuild waits only
    // for its passes, which run off the frame.
    ASSERT_TRUE(app->pump_until([&] { return app->manager().Main_IASReady(); }));
    app->engine().keyboard().release('g');
    EXPECT_NE(app->manager().Main_BannerURLs, first) << "a held key resets once";
}

}  // namespace
}  // namespace promo::test
