/*
 * Checks how a cross-promotion feed, a JSON list of slots, becomes the banners shown on each
 * screen. For the main set the feed is parsed, reversed and read into entries; passes then pick
 * one entry per screen, moving a rotation position where the rules store it, and a screen left
 * empty causes another run with its installed games let in. The backscreen set reads the feed
 * forwards and lists each game once. The choosing code returns its position writes, and the
 * helpers here apply them to a map in place of the preference store. Remaining tests cover refused
 * input, limits and the small string helpers.
 */
#include "game/promo/ias_feed.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/game/promo/promo_fixture.h"

namespace promo {
namespace {

using test::feed;
using test::Slot;

// Rotation positions in memory, as the preference store keeps them.
struct StoredPositions {
    // Keyed by screen number, counted from 1. A screen without an entry reads as position 0, the
    // same as one that was never rotated.
    std::map<int, int> stored;
    // Both callbacks hold a pointer to this object, so the returned store must not outlive it.
    RotationStore store() {
        return {[this](int s) {
                    auto it = stored.find(s);
                    return it == stored.end() ? 0 : it->second;
                },
                [this](int s, int p) { stored[s] = p; }};
    }
};

// Returns the entries in reading order, last slot of the feed first. A feed that fails to parse is
// reported and gives an empty list, so the calling test goes on without dereferencing nothing.
std::vector<SlotEntry> main_entries(const std::string& text, std::vector<std::string>* problems = nullptr) {
    std::string error;
    auto root = parse_feed(text, error);
    EXPECT_TRUE(root) << error;
    if (!root) return {};
    auto reversed = reversed_feed(*root, error);
    EXPECT_TRUE(reversed) << error;
    return reversed ? read_entries(*reversed, FeedSet::Main, problems) : std::vector<SlotEntry>{};
}

// The main set's feed, parsed and reversed as the manager reads it.
bl::JsonNode main_root(const std::string& text) {
    // parse_feed_for does the parsing and the reversing in one step, so the result must not be
    // reversed again.
    ParsedFeed parsed = parse_feed_for(FeedSet::Main, text);
    EXPECT_TRUE(parsed.root) << parsed.error;
    return parsed.root ? std::move(*parsed.root) : bl::JsonNode{};
}

// One main fetch, re-run included: the manager's own sequence, its rotation
// writes kept in `positions`.
MainChoice fetch_main(const bl::JsonNode& root, const MainRules& rules, StoredPositions& positions,
                      int* runs = nullptr) {
    // Starts as all zeros and is filled for every screen. Screens count from 1 and the array from
    // 0, so screen 1 goes to index 0.
    Positions read{};
    for (int screen = 1; screen <= static_cast<int>(read.size()); ++screen)
        read[static_cast<std::size_t>(screen - 1)] = positions.store().read(screen);
    // The sequence works on this snapshot and changes no store itself. The empty braces are the
    // skip flags: each fetch begins with the installed check on for every screen.
    MainSequence sequence = main_sequence(root, rules, {}, read);
    // Writes are applied run by run in order, so where two runs write the same screen the later
    // position stays.
    for (const MainRun& run : sequence.runs)
        for (const auto& [screen, position] : run.writes) positions.stored[screen] = position;
    if (runs) *runs = static_cast<int>(sequence.runs.size());
    // The last run must not ask for another, or its choice would not be the final one.
    EXPECT_FALSE(sequence.runs.back().passes.rerun) << "the main passes never settled";
    return sequence.runs.back().passes.choice;
}

// The second character of the slot id is the screen number, so "s1a" and "x1c" both belong to
// screen 1; the test changes the other characters freely.
Slot game(const std::string& slotid, const std::string& id) {
    return {slotid, "market://details?id=" + id, "http://img.test/" + id + ".png"};
}

TEST(IasFeed, MainSetReadsTheFeedBackwardsAndRotatesStoredScreens) {
    // One screen of four: reading order g4, g3, g2, g1.
    const auto root = main_root(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2"),
                                      game("s1c", "com.o.g3"), game("s1d", "com.o.g4")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    // Index 0 stands for screen 1: only that screen keeps its position between fetches.
    rules.stored = {true, false, false, false, false};
    StoredPositions positions;
    // The position moves on before it is used. From 0 it goes to 1, which is g3 in the order g4,
    // g3, g2, g1; then 2 and 3 follow, and after that it wraps to 0, g4. The fifth fetch proves
    // that the round repeats.
    const char* shown[] = {"com.o.g3", "com.o.g2", "com.o.g1", "com.o.g4", "com.o.g3"};
    const int stored[] = {1, 2, 3, 0, 1};
    for (int fetch = 0; fetch < 5; ++fetch) {
        auto choice = fetch_main(root, rules, positions);
        ASSERT_EQ(choice.urls.size(), 1u);
        EXPECT_EQ(choice.urls[0], std::string("market://details?id=") + shown[fetch]) << "fetch " << fetch;
        EXPECT_EQ(choice.image_urls[0], std::string("http://img.test/") + shown[fetch] + ".png");
        EXPECT_EQ(positions.stored[1], stored[fetch]);
    }
}

TEST(IasFeed, UnstoredScreenShowsTheSameEntryAndWritesNothing) {
    const auto root = main_root(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2"),
                                      game("s1c", "com.o.g3"), game("s1d", "com.o.g4")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    StoredPositions positions;
    for (int fetch = 0; fetch < 3; ++fetch) {
        // Nothing is stored, so each fetch starts from 0 and moves to 1 for itself alone: g3 every
        // time.
        EXPECT_EQ(fetch_main(root, rules, positions).urls.at(0), "market://details?id=com.o.g3");
    }
    EXPECT_TRUE(positions.stored.empty());
    // A position kept from an earlier launch is read, and still not moved on.
    positions.stored[1] = 2;
    // From the kept 2 the step leads to 3, the last entry g1, and the map keeps its 2.
    EXPECT_EQ(fetch_main(root, rules, positions).urls.at(0), "market://details?id=com.o.g1");
    EXPECT_EQ(positions.stored[1], 2);
}

TEST(IasFeed, OneBannerPerScreenInScreenOrderAndThisGameNeverShown) {
    // Feed order lists the highest screen first; reading order is 1 then 2.
    const auto root = main_root(
        feed({game("x2a", "com.o.b1"), game("x2b", "com.o.b2"), game("x1a", "com.Quillfen.Brisklane"),
              game("x1b", "com.o.a1"), game("x1c", "com.o.a2")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    rules.stored = {true, true, false, false, false};
    StoredPositions positions;
    for (int fetch = 0; fetch < 4; ++fetch) {
        auto choice = fetch_main(root, rules, positions);
        ASSERT_EQ(choice.urls.size(), 2u);
        // The game's own entry is in the feed for screen 1 and would come up in the rotation if it
        // were not left out by bundle id.
        EXPECT_EQ(choice.urls[0].find("Brisklane"), std::string::npos);
        EXPECT_NE(choice.urls[0].find("com.o.a"), std::string::npos);
        EXPECT_NE(choice.urls[1].find("com.o.b"), std::string::npos);
    }
    // Screen 1 has two eligible entries (a2, a1 in reading order), so it alternates.
    EXPECT_EQ(positions.stored[1], 0);
}

TEST(IasFeed, InstalledGamesLeftOutUnlessTheirWholeScreenIsInstalled) {
    const auto root =
        main_root(feed({game("x2a", "com.q.b1"), game("x2b", "com.q.b2"), game("x1a", "com.q.a1"),
                        game("x1b", "com.q.a2"), game("x1c", "com.q.a3")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    // One game of screen 1 is installed, but both of screen 2 are. Only the second case leaves a
    // screen with nothing to show.
    rules.installed = {"com.q.a3", "com.q.b1", "com.q.b2"};
    StoredPositions positions;
    int runs = 0;
    for (int fetch = 0; fetch < 4; ++fetch) {
        auto choice = fetch_main(root, rules, positions, &runs);
        // The flags set by the re-run are not kept between fetches, so every fetch finds screen 2
        // empty again and needs two runs.
        EXPECT_EQ(runs, 2) << "screen 2 is all installed: a re-run";
        ASSERT_EQ(choice.urls.size(), 2u);
        EXPECT_NE(choice.urls[0], "market://details?id=com.q.a3")
            << "screen 1 still leaves installed games out";
        EXPECT_NE(choice.urls[1].find("com.q.b"), std::string::npos) << "screen 2 shows an installed game";
    }
    // Calls a single run directly to see the flags it leaves. The list goes in empty and is grown
    // to one flag per screen.
    std::vector<bool> skip;
    auto first = main_passes(read_entries(root, FeedSet::Main, nullptr), rules, skip, positions.store());
    EXPECT_TRUE(first.rerun);
    EXPECT_EQ(first.empty_screens, std::vector<int>{2});
    // Screen 2 is reported by its number but flagged at index 1. Screen 1 stays false, so its
    // installed game is still left out in the next run.
    EXPECT_EQ(skip, (std::vector<bool>{false, true}));
}

TEST(IasFeed, ScreenListingOnlyThisGameStopsAfterOneRerunWithAnEmptyBanner) {
    const auto root = main_root(
        feed({game("x3a", "com.o.c1"), game("x2a", "com.Quillfen.Brisklane"), game("x1a", "com.o.a1")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    StoredPositions positions;
    int runs = 0;
    auto choice = fetch_main(root, rules, positions, &runs);
    // Lifting the installed check can't help screen 2, since its one entry is this game. The
    // second run must accept the gap, or the runs would go on without end.
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(choice.urls.size(), 3u) << "banner k + 1 stays the banner of screen k + 1";
    EXPECT_EQ(choice.urls[0], "market://details?id=com.o.a1");
    // The gap is filled with empty strings in both lists. Without them the banner of screen 3
    // would slide to index 1 and appear on screen 2.
    EXPECT_EQ(choice.urls[1], "");
    EXPECT_EQ(choice.image_urls[1], "");
    EXPECT_EQ(choice.urls[2], "market://details?id=com.o.c1");
}

TEST(IasFeed, StoredPositionsOutsideTheScreenStartOver) {
    const auto root = main_root(feed({game("s1a", "com.o.g1"), game("s1b", "com.o.g2")}));
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    rules.stored = {true, false, false, false, false};
    // The value 2 is the first one past a screen of two entries. The integer limits are there
    // because moving on from the largest value must not overflow.
    for (int bad : {-7, 2, 99, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        StoredPositions positions;
        positions.stored[1] = bad;
        auto choice = fetch_main(root, rules, positions);
        // A bad position is replaced by 0 and that entry is shown. A valid stored 0 would have
        // moved on to 1 and shown g1 instead.
        EXPECT_EQ(choice.urls.at(0), "market://details?id=com.o.g2") << bad;  // position 0
        EXPECT_EQ(positions.stored[1], 0) << bad;
    }
}

TEST(IasFeed, BackscreenListsEachGameOnceAndRerunsWithInstalledGames) {
    std::string error;
    // The first two links look different but name the same game after the "=", so only the first
    // is listed, together with its own image "i1".
    auto root = parse_feed(feed({{"s1a", "market://details?id=com.q.one", "i1"},
                                 {"s1b", "https://play.example/store/apps/details?id=com.q.one", "i1b"},
                                 {"s2a", "market://details?id=com.q.two", "i2"},
                                 {"s2b", "market://details?id=com.q.inst1", "i3"},
                                 {"s3a", "market://details?id=com.q.inst2", "i4"}}),
                           error);
    ASSERT_TRUE(root) << error;
    const std::vector<std::string> installed = {"com.q.inst1", "com.q.inst2"};
    // The argument 3 is the smallest number of games that will do, and false means that the
    // installed check is still on.
    const auto sequence = backscreen_sequence(*root, installed, false, 3, {}, {});
    ASSERT_EQ(sequence.runs.size(), 2u) << "two games listed, fewer than 3: a re-run";
    EXPECT_TRUE(sequence.runs[0].rerun);
    // The screens come in feed order, because this set is read without reversing.
    EXPECT_EQ(sequence.runs[0].screens, (std::vector<int>{1, 1, 2, 2, 3}));
    const BackscreenRun& last = sequence.runs[1];
    EXPECT_FALSE(last.rerun);
    // The second run lets the installed games in, which makes four. The duplicate stays out in
    // this run as well.
    EXPECT_EQ(last.urls, (std::vector<std::string>{
                             "market://details?id=com.q.one", "market://details?id=com.q.two",
                             "market://details?id=com.q.inst1", "market://details?id=com.q.inst2"}));
    EXPECT_EQ(last.image_urls, (std::vector<std::string>{"i1", "i2", "i3", "i4"}));
    // Enough games, or the check already skipped: one run.
    EXPECT_EQ(backscreen_sequence(*root, installed, false, 2, {}, {}).runs.size(), 1u);
    // With the check already skipped there is nothing left to relax, so even a minimum of 9 brings
    // no second run.
    EXPECT_EQ(backscreen_sequence(*root, installed, true, 9, {}, {}).runs.size(), 1u);
}

TEST(IasFeed, ShuffleKeepsBothListsInStep) {
    std::vector<std::string> a = {"a0", "a1", "a2", "a3", "a4"}, b = {"b0", "b1", "b2", "b3", "b4"};
    std::vector<std::pair<int, int>> asked;
    // The picker replaces the random source and takes the last index on offer, which makes the
    // result repeatable. The upper bound is exclusive, hence high - 1.
    shuffle_in_step(a, b, [&asked](int low, int high) {
        asked.emplace_back(low, high);
        return high - 1;
    });
    // The range shrinks from the left by one per step, so a place already filled is not drawn
    // again. The last call, 4 to 5, leaves a single choice.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    // Cutting off the letter leaves the number, which must agree at every index: a link must keep
    // its own image.
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].substr(1), b[i].substr(1));
    EXPECT_NE(a, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
}

TEST(IasFeed, BrokenEntriesAreLeftOutWithAReason) {
    struct Case {
        std::string entry;
        std::string reason;
    };
    // Each entry breaks one rule and is otherwise valid. The link "a=b" names a game, for
    // instance, so the link rule can't be the reason given.
    const Case cases[] = {
        {R"(5)", "not an object"},
        {R"({"adurl":"a=b","imgurl":"i"})", "\"slotid\" is missing or not a string"},
        {R"({"slotid":7,"adurl":"a=b","imgurl":"i"})", "\"slotid\" is missing or not a string"},
        {R"({"slotid":"s1a","adurl":["a=b"],"imgurl":"i"})", "\"adurl\" is missing or not a string"},
        {R"({"slotid":"s1a","adurl":"a=b","imgurl":null})", "\"imgurl\" is missing or not a string"},
        {R"({"slotid":"a","adurl":"a=b","imgurl":"i"})", "\"slotid\" is shorter than two characters"},
        {R"({"slotid":"sxa","adurl":"a=b","imgurl":"i"})",
         "the screen character of \"slotid\" is not a digit 1 to 9"},
        {R"({"slotid":"s0a","adurl":"a=b","imgurl":"i"})",
         "the screen character of \"slotid\" is not a digit 1 to 9"},
        {R"({"slotid":"s1a","adurl":")" + std::string(3000, 'x') + R"(","imgurl":"i"})",
         "\"adurl\" is longer than 2048 bytes"},
    };
    for (const auto& c : cases) {
        // The broken entry comes first and a good one follows, which shows that reading goes on
        // after a fault. Nothing is reversed, so the index reported is 0.
        const std::string text =
            R"({"slots":[)" + c.entry + R"(,{"slotid":"s1a","adurl":"m=ok","imgurl":"i"}]})";
        std::string error;
        auto root = parse_feed(text, error);
        ASSERT_TRUE(root) << error;
        std::vector<std::string> problems;
        auto entries = read_entries(*root, FeedSet::Backscreen, &problems);
        ASSERT_EQ(entries.size(), 1u) << c.entry;
        EXPECT_EQ(entries[0].adurl, "m=ok");
        ASSERT_EQ(problems.size(), 1u) << c.entry;
        EXPECT_EQ(problems[0], "slots[0] left out: " + c.reason);
    }
}

TEST(IasFeed, BackscreenLinksMustNameAGame) {
    std::string error;
    // The first link has no "=", the second has nothing after it, and the third names "g" and is
    // kept.
    auto root = parse_feed(R"({"slots":[{"slotid":"s1a","adurl":"market://details","imgurl":"i"},
                                        {"slotid":"s1b","adurl":"market://x?id=","imgurl":"i"},
                                        {"slotid":"s1c","adurl":"market://x?id=g","imgurl":"i"}]})",
                           error);
    ASSERT_TRUE(root);
    std::vector<std::string> problems;
    EXPECT_EQ(read_entries(*root, FeedSet::Backscreen, &problems).size(), 1u);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_EQ(read_entries(*root, FeedSet::Main, nullptr).size(), 3u) << "the main set needs no \"=\"";
}

TEST(IasFeed, MainScreenRunsMustFollowOneAnother) {
    // Reading order (reversed feed): 1, 1, 3, 2, 1, 2.
    std::vector<std::string> problems;
    auto entries = main_entries(feed({game("s2f", "f"), game("s1e", "e"), game("s2d", "d"), game("s3c", "c"),
                                      game("s1b", "b"), game("s1a", "a")}),
                                &problems);
    // A screen may repeat or be followed by the next number. The 3 after 1 skips one and is
    // dropped without becoming the current screen, so the 2 after it still fits; the later 1 would
    // go back and is dropped too.
    std::vector<int> screens;
    screens.reserve(entries.size());
    for (auto& e : entries) screens.push_back(e.screen);
    EXPECT_EQ(screens, (std::vector<int>{1, 1, 2, 2}));
    ASSERT_EQ(problems.size(), 2u);
    // The index counts in reading order: entry "c" is slots[2] there, though it stands fourth in
    // the feed as written.
    EXPECT_EQ(problems[0], "slots[2] left out: screen 3 out of order after screen 1");
    EXPECT_EQ(problems[1], "slots[4] left out: screen 1 out of order after screen 2");
    // A feed without screen 1 shows nothing rather than misplacing its banners.
    EXPECT_TRUE(main_entries(feed({game("s2a", "a")})).empty());
}

TEST(IasFeed, FeedsThatAreNoFeedAreRefused) {
    // The texts cover empty, malformed and cut-off input, a top level that is no object, "slots"
    // missing or of the wrong type, and text after the closing brace.
    for (const char* text : {"", "not json", "{\"slots\":[", "[]", "{}", "{\"slots\":5}", "{\"slots\":{}}",
                             "{\"slots\":[]} trailing"}) {
        std::string error;
        EXPECT_FALSE(parse_feed(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    auto root = parse_feed("{\"slots\":[null, null]}", error);
    ASSERT_TRUE(root);
    auto reversed = reversed_feed(*root, error);
    ASSERT_TRUE(reversed);
    // Null slots don't make a feed invalid; reversing simply leaves them out, so the list ends up
    // empty.
    EXPECT_EQ(reversed->json_text(), "{\"slots\":[]}");
}

TEST(IasFeed, ProblemListsStayShort) {
    std::string text = "{\"slots\":[";
    // Every slot is the bare number 1, which is no object, so all 300 are refused.
    for (int i = 0; i < 300; ++i) text += std::string(i ? "," : "") + "1";
    text += "]}";
    std::string error;
    auto root = parse_feed(text, error);
    ASSERT_TRUE(root);
    std::vector<std::string> problems;
    EXPECT_TRUE(read_entries(*root, FeedSet::Main, &problems).empty());
    EXPECT_LE(problems.size(), 18u);
    // Of 300 refused entries 284 are only counted, which leaves 16 told one by one before the
    // closing line.
    EXPECT_EQ(problems.back(), "and 284 more slot entries left out");
}

TEST(IasFeed, EntriesBeyondTheCapAreLeftOut) {
    std::vector<Slot> slots;
    slots.reserve(300);
    // The slot ids run from "s10" to "s19", so the screen character is 1 throughout and each link
    // names a different game. The cap is then the only reason to drop an entry: 300 - 256 = 44.
    for (int i = 0; i < 300; ++i)
        slots.push_back({"s1" + std::to_string(i % 10), "a=g" + std::to_string(i), "i"});
    std::string error;
    auto root = parse_feed(feed(slots), error);
    ASSERT_TRUE(root);
    std::vector<std::string> problems;
    EXPECT_EQ(read_entries(*root, FeedSet::Backscreen, &problems).size(), max_feed_entries);
    EXPECT_EQ(problems, std::vector<std::string>{"44 slot entries beyond the first 256 left out"});
}

TEST(IasFeed, PackageSearchAnswers) {
    using Names = std::optional<std::vector<std::string>>;
    struct Case {
        std::string answer;
        Names names;
    };
    // A usable answer ends with a comma, which the dropped last character normally is. Where no
    // name is left the result is nullopt, not an empty list, as "," and "x" show.
    const Case cases[] = {
        {"com.quillfen.a,com.quillfen.b,", std::vector<std::string>{"com.quillfen.a", "com.quillfen.b"}},
        {"  com.a , com.b ,  \n", std::vector<std::string>{"com.a", "com.b"}},
        {"com.a,com.b", std::vector<std::string>{"com.a", "com."}},  // the last character is always dropped
        {",", std::nullopt},
        {" , ", std::nullopt},
        {"a,,b,", std::vector<std::string>{"a", "b"}},
        {"a, ,b,", std::vector<std::string>{"a", "b"}},  // a blank piece is no name that matches every link
        {"   ", std::nullopt},
        {"x", std::nullopt},
    };
    // The quotes around the answer make its blanks visible when a case fails.
    for (const auto& c : cases) EXPECT_EQ(package_names(c.answer), c.names) << '"' << c.answer << '"';
}

TEST(IasFeed, ImageUrlTimestamps) {
    struct Case {
        std::string imgurl;
        std::string base;
        int timestamp;
    };
    // The text between the first "?" and a possible second one is the timestamp. Signs and
    // surrounding blanks are accepted. Text that is no number gives 0, and so does 2147483648, one
    // more than an int can hold, but the base is split off all the same.
    const Case cases[] = {
        {"http://h/banner.png?1234", "http://h/banner.png", 1234},
        {"http://h/banner.png", "http://h/banner.png", 0},
        {"http://h/banner.png?v=2", "http://h/banner.png", 0},
        {"http://h/banner.png?-5", "http://h/banner.png", -5},
        {"http://h/banner.png?+7", "http://h/banner.png", 7},
        {"http://h/banner.png? 42 ", "http://h/banner.png", 42},
        {"http://h/banner.png?2147483648", "http://h/banner.png", 0},
        {"http://h/banner.png?12?34", "http://h/banner.png", 12},
        {"?9", "", 9},
    };
    for (const auto& c : cases) {
        auto u = split_image_url(c.imgurl);
        EXPECT_EQ(u.base, c.base) << c.imgurl;
        EXPECT_EQ(u.timestamp, c.timestamp) << c.imgurl;
    }
}

TEST(IasFeed, ContainsIsPlainSubstringSearch) {
    EXPECT_TRUE(contains("market://details?id=com.q.a", "com.q.a"));
    EXPECT_FALSE(contains("market://details?id=com.q.a", "com.Q.a"));
    // The empty text is found in everything, which is why package_names must not let a blank piece
    // through: it would mark every game as installed.
    EXPECT_TRUE(contains("abc", ""));
    EXPECT_FALSE(contains("ab", "abc"));
    // Here a partial match fails late and the true match overlaps it, so a search that jumps too
    // far ahead would miss it. The long case makes the needle nearly match at many positions.
    EXPECT_TRUE(contains("aaaaaaab", "aaab"));
    EXPECT_TRUE(contains("abababca", "ababca"));
    EXPECT_FALSE(contains(std::string(2000, 'a'), std::string(1000, 'a') + "b"));
    EXPECT_EQ(link_key("market://details?id=com.q.a"), "com.q.a");
    // The key is the part between the first and the second "=", so "c" is not included. Without
    // any "=" it is empty.
    EXPECT_EQ(link_key("x?a=b=c"), "b");
    EXPECT_EQ(link_key("no key"), "");
}

TEST(IasFeed, AReRunTakesThePlaceOfTheRunThatAsksForItAndReportsNothing) {
    // Screen 2 is all installed: the first run asks for a re-run, in which
    // screen 2 shows its installed game. A broken entry is told once.
    const std::string text =
        R"({"slots":[{"slotid":"x2a","adurl":"market://details?id=com.q.b1","imgurl":"i"},)"
        R"({"slotid":"a","adurl":"a=b","imgurl":"i"},)"
        R"({"slotid":"x1a","adurl":"market://details?id=com.q.a1","imgurl":"i"}]})";
    const auto root = main_root(text);
    MainRules rules;
    rules.bundle_id = "com.Quillfen.Brisklane";
    rules.installed = {"com.q.b1"};
    const auto sequence = main_sequence(root, rules, {}, Positions{});
    ASSERT_EQ(sequence.runs.size(), 2u);
    EXPECT_TRUE(sequence.runs[0].passes.rerun);
    EXPECT_EQ(sequence.runs[0].passes.empty_screens, std::vector<int>{2});
    // The one problem is the slot id "a", too short to carry a screen character. The second run
    // reads the same entry and stays silent.
    EXPECT_EQ(sequence.runs[0].problems.size(), 1u);
    EXPECT_TRUE(sequence.runs[1].problems.empty());
    const MainChoice& choice = sequence.runs[1].passes.choice;
    ASSERT_EQ(choice.urls.size(), 2u);
    EXPECT_EQ(choice.urls[1], "market://details?id=com.q.b1");
    // A fetch that starts with flags is a re-run itself: it reports nothing.
    EXPECT_TRUE(main_sequence(root, rules, {false, true}, Positions{}).runs.at(0).problems.empty());
}

}  // namespace
}  // namespace promo
