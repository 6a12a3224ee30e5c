/*
 * Plays console scenarios, written as plain text, against the real app and checks what comes back.
 * A ScenarioRun takes the whole text in its constructor, lets the console run it to the end and
 * keeps the output, the error text and the status; the tests then only read those results.
 * Advertisement traffic is judged by the output lines that begin with "ads: ", so both the wording
 * and the order of those lines matter. Status 0 stands for a scenario that ran through, 2 for one
 * with a line that cannot run.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/sim/console.h"

namespace {

/// One scenario through the console over the real app.
struct ScenarioRun {
    std::string out, err;
    // Starts at a value no test here expects, since they look only for 0 and 2.
    int status = -1;

    // Runs everything at once, so a constructed object is already a finished result. The texts are
    // copied while the console is still alive; anything it printed on destruction would not be in
    // them.
    explicit ScenarioRun(const std::string& scenario) {
        std::ostringstream o, e;
        sim::Console c(app::AppOptions{}, o, e);
        std::istringstream in(scenario);
        status = c.run(in);
        out = o.str();
        err = e.str();
    }
    /// The output lines that start with `prefix`.
    std::vector<std::string> lines(const std::string& prefix = "ads: ") const {
        std::vector<std::string> v;
        std::istringstream in(out);
        // Searching backwards from position 0 can match only at the start of the line, so a prefix
        // in the middle of a line does not count.
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
        return v;
    }
};

using Lines = std::vector<std::string>;

// Calls are printed twice, before and after the dialog is answered, yet each appears once in the
// expected list: "ads calls" gives only what was added since it was last asked.
TEST(AdsConsole, FirstLaunchRequestsEverythingButTheBannerWithNpa1) {
    ScenarioRun r("start\nads calls\ncall AdsPersonlize.Continue\nads calls\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Serials count from 1 within a kind while the ids count tiers from 0, so interstitial#1
    // carries interstitial-0.
    EXPECT_EQ(r.lines(),
              (Lines{
                  "ads: init",
                  "ads: interstitial#1 create id=brisklane-ads/interstitial-0",
                  "ads: interstitial#1 load npa=1",
                  "ads: interstitial#2 create id=brisklane-ads/interstitial-1",
                  "ads: interstitial#2 load npa=1",
                  "ads: interstitial#3 create id=brisklane-ads/interstitial-2",
                  "ads: interstitial#3 load npa=1",
                  "ads: rewarded#1 create id=brisklane-ads/rewarded-0",
                  "ads: rewarded#1 load npa=1",
                  "ads: rewarded#2 create id=brisklane-ads/rewarded-1",
                  "ads: rewarded#2 load npa=1",
                  "ads: rewarded#3 create id=brisklane-ads/rewarded-2",
                  "ads: rewarded#3 load npa=1",
                  "ads: rewardedinterstitial load id=brisklane-ads/rewardedinterstitial-0 npa=none",
                  // The dialog stored "npa" 0, but this run keeps the value it started with.
                  "ads: banner#1 create id=brisklane-ads/banner-0 size=320x50 pos=bottom",
                  "ads: banner#1 load npa=1",
              }));
}

TEST(AdsConsole, TestIdsAndTheBannerRequests) {
    ScenarioRun r(R"(start AdTest
frames 1
ads calls
call AdmobManager.RequestBanner (320.9,50.5) (10.7,0.2)
call AdmobManager.RequestBanner 300x250 bottom-left true
override AdmobManager.bannerAdsize 5
call AdmobManager.RequestInterstitial true
call AdmobManager.ShowRewardBasedVideo
ads close
ads calls
)");
    ASSERT_EQ(r.status, 0) << r.err;
    auto l = r.lines();
    // The start accounts for 15 lines: init, two for each of three interstitials, two for each of
    // three rewarded ads, then the rewarded interstitial's load and its completion. The check must
    // stop the test here, because the indexing and begin() + 15 below need that many.
    ASSERT_GE(l.size(), 15u);
    EXPECT_EQ(l[1], "ads: interstitial#1 create id=ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(l[7], "ads: rewarded#1 create id=ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(l[13], "ads: rewardedinterstitial load id=brisklane-ads/rewardedinterstitial-0 npa=none");
    EXPECT_EQ(l[14], "ads: rewardedinterstitial#1 loaded");
    EXPECT_EQ(
        Lines(l.begin() + 15, l.end()),
        (Lines{
            // A custom size uses the tier's editor id whatever testAds says; cut toward zero.
            "ads: banner#1 create id=brisklane-ads/banner-0 size=320x50 at=10,0",
            "ads: banner#1 load npa=1",
            "ads: banner#1 destroy",
            "ads: banner#2 create id=ca-app-pub-3940256099942544/6300978111 size=300x250 pos=bottom-left",
            "ads: banner#2 load npa=1",
            "ads: banner#2 hide",
            // Shown before its load completed: the SDK has nothing to show yet.
            "ads: interstitial#3 destroy",
            "ads: interstitial#4 create id=ca-app-pub-3940256099942544/1033173712",
            "ads: interstitial#4 load npa=1",
            "ads: interstitial#4 show",
            "ads: rewarded#1 show",
            "ads: rewarded#4 create id=ca-app-pub-3940256099942544/5224354917",
            "ads: rewarded#4 load npa=1",
        }));
}

TEST(AdsConsole, WithoutANetworkTheRewardedShowDoesNothing) {
    // The first "ads calls" and "log" print what the start produced, so that the second pair,
    // after the offline show, has only that show to report.
    ScenarioRun r(R"(net off
start
frames 1
ads calls
log
pref Reviveme 1
expect pref Reviveme == 1
call AdmobManager.ShowRewardBasedVideo
ads calls
log
expect get AdmobManager.rewardBasedVideoNo == 2
expect get AdmobManager.rewardBasedVideo0 == rewarded#1 loaded
expect pref Reviveme == 1
net on
call AdmobManager.ShowRewardBasedVideo
ads calls
)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // No call and no log line between the first check and the next ones.
    auto first = r.out.find("ok\n");
    // Must hold before the substr below, which throws when given npos.
    ASSERT_NE(first, std::string::npos);
    // Four expectations print "ok" and a newline, 4 x 3 = 12 characters. Any call or log line from
    // the offline show would land between the first and the second and break the run.
    EXPECT_EQ(r.out.substr(first, 12), "ok\nok\nok\nok\n") << r.out;
    EXPECT_NE(r.out.find("ads: rewarded#1 show"), std::string::npos);
}

TEST(AdsConsole, SetUpLinesRunBeforeStart) {
    // The later line of each pair wins: with "ads auto" and "net on" in force at the start, the
    // first interstitial has loaded by itself after one frame.
    ScenarioRun r(
        "net off\nads manual\nads auto\nnet on\nstart\nframes 1\nexpect get AdmobManager.interstitial0 == "
        "interstitial#1 loaded\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(AdsConsole, LinesThatNameNothingToDoCannotRun) {
    struct Case {
        const char* scenario;
        const char* reason;
    };
    // Cases that need a load to stay pending use "ads manual". The repeated rewardedinterstitial
    // line fails on its second use, because the first has already completed the one pending load;
    // "ads earn" twice fails in the same way.
    const Case cases[] = {
        {"start\nframes 1\nads load interstitial 0 ok\n", "interstitial#1 has no pending load"},
        {"ads manual\nstart\nads load banner 0 ok\n", "holds no banner for tier 0"},
        {"ads manual\nstart\nads load rewarded 3 ok\n", "TIER is 0, 1 or 2"},
        {"ads manual\nstart\nads load rewarded#9 ok\n", "rewarded#9 has no pending load"},
        {"ads manual\nstart\nads load rewardedinterstitial 0 ok\nads load rewardedinterstitial 0 ok\n",
         "no rewarded-interstitial load is pending"},
        {"ads manual\nstart\nads load rewardedinterstitial#1 ok\n", "gets its serial only once loaded"},
        {"ads manual\nstart\nads load video 0 ok\n", "unknown advertisement kind video"},
        {"ads manual\nstart\nads load rewarded 0 maybe\n", "needs ok or fail"},
        {"ads load interstitial 0 ok\n", "there is no ad manager"},
        {"start\nads earn\n", "no rewarded advertisement is on screen (nothing)"},
        {"start\nads close\n", "no advertisement is on screen"},
        {"start\nads failshow\n", "no rewarded advertisement is on screen"},
        {"start\nframes 1\ncall AdmobManager.ShowInterstitial\nseconds 2.1\nads earn\n",
         "no rewarded advertisement is on screen (interstitial#1)"},
        {"start\nframes 1\ncall AdmobManager.ShowInterstitial\nseconds 2.1\nads failshow\n",
         "(interstitial#1)"},
        {"start\nframes 1\ncall AdmobManager.ShowRewardBasedVideo\nads earn\nads earn\n",
         "rewarded#1 has already granted its reward"},
        {"net maybe\n", "net needs on or off"},
        {"ads calls\n", "needs a started app"},
    };
    // Each case gets its own console, so a pending load or an advertisement on screen cannot leak
    // into the next one.
    for (const Case& c : cases) {
        ScenarioRun r(c.scenario);
        EXPECT_EQ(r.status, 2) << c.scenario;
        // The reason is only a part of the message, so the rest of the wording may change freely.
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.scenario << "\n" << r.err;
    }
}

TEST(AdsConsole, ShownObjectsReadAsKindSerialAndState) {
    // Manual loading keeps interstitial#1 in its loading state; with automatic loads the answer
    // would depend on the frames run.
    ScenarioRun r(R"(ads manual
start
get AdmobManager.interstitial0
get AdmobManager.bannerView2
get AdmobManager.rewardedInterstitialAd0
get AdmobManager.bannerAdPosition
get AdmobManager.bannerAdsize
)");
    ASSERT_EQ(r.status, 0) << r.err;
    // The rewarded interstitial reads as none even though its load was requested, since it has no
    // serial until it is loaded.
    EXPECT_EQ(r.lines("get "), (Lines{
                                   "get AdmobManager.interstitial0 = interstitial#1 loading",
                                   "get AdmobManager.bannerView2 = none",
                                   "get AdmobManager.rewardedInterstitialAd0 = none",
                                   "get AdmobManager.bannerAdPosition = bottom",
                                   "get AdmobManager.bannerAdsize = 0",
                               }));
}

}  // namespace
