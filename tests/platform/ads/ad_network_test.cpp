/*
 * Drives an ad network on an engine stepped by hand, and checks ad states, event order and the
 * text of the recorded calls. A test creates ads through the network, asks for loads, steps frames
 * so that the pump hook can finish them, then plays the user's part with earn, close or fail_show.
 * Handlers append "label what" lines to one shared list, so the order of events across several ads
 * is compared as a whole. By default a load ends at the next pump; in manual mode the test ends
 * it, and in simulated mode latency and fill rate decide.
 */
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_traits.h"
#include "tests/support/probe.h"

namespace bl::ads {
namespace {

using Calls = std::vector<std::string>;

/// An engine with one frame-stepping probe and an ad network pumped by its hook.
struct AdsFixture : test::EngineFixture {
    // The engine comes from the base struct, so it is already built when this initializer hands it
    // to the network.
    std::shared_ptr<AdNetwork> net = std::make_shared<AdNetwork>(engine);
    std::vector<std::string> events;

    AdsFixture() {
        // The hook captures a bare pointer and does not own the network, so no frame may run after
        // a test has reset `net`. It is added before a test's own hooks, so the pump comes first
        // in the frame.
        engine.add_hooks({[n = net.get()] { n->pump(); }, {}});
        SceneBuilder b("S");
        b.object("P").add("Probe").set("label", "p");
        engine.register_scene("S", [d = std::move(b).build()] { return d; });
        engine.load_scene("S");
        // Whatever loading the scene wrote is dropped, so updates() counts only steps made by the
        // test itself.
        journal.clear();
    }
    AdRequest npa(const char* v) { return AdRequest::Builder().add_extra("npa", v).build(); }
    // The label is read from the sender when the event arrives, so the same text can serve several
    // ads. The handler captures the fixture, which must outlive every delivery.
    AdHandler note(const std::string& what) {
        return [this, what](const std::shared_ptr<AdObject>& sender, const EventArgs&) {
            events.push_back(sender->label() + " " + what);
        };
    }
    // The handlers are attached before the ad is handed out, so nothing it reports is missed. A
    // second call in the same test makes a new ad with the next serial, rewarded#2.
    std::shared_ptr<RewardedAd> rewarded() {
        auto r = net->create_rewarded("r");
        r->loaded.subscribe(note("loaded"));
        r->failed_to_load.subscribe(note("failed"));
        r->opening.subscribe(note("opening"));
        r->failed_to_show.subscribe(note("failed to show"));
        r->user_earned_reward.subscribe(note("earned"));
        r->closed.subscribe(note("closed"));
        return r;
    }
    // Matches the whole line, built from the label "p" given to the probe. A count of 0 over some
    // frames means that component steps were held back.
    long updates() const { return std::count(journal.begin(), journal.end(), "p update"); }
};

TEST(AdNetwork, AutomaticLoadSucceedsInTheNextFrameOnly) {
    AdsFixture f;
    auto i = f.net->create_interstitial("inter-0");
    i->loaded.subscribe(f.note("loaded"));
    f.engine.run_frame(1.0 / 60);  // a frame before the request changes nothing
    i->load(f.npa("1"));
    // load() only starts the request: the state changes at once, the result waits for the pump.
    EXPECT_EQ(i->state(), AdState::loading);
    EXPECT_FALSE(i->is_loaded());
    f.frames(1);
    EXPECT_TRUE(i->is_loaded());
    EXPECT_EQ(f.events, (Calls{"interstitial#1 loaded"}));
    // The field value shown to a reader is the label followed by the state, not a reference to the
    // ad.
    auto shown = FieldTraits<std::shared_ptr<InterstitialAd>>::to_value(i);
    ASSERT_TRUE(shown.get_if<Shown>());
    EXPECT_EQ(shown.get_if<Shown>()->text, "interstitial#1 loaded");
}

TEST(AdNetwork, LoadAskedForDuringAFrameCompletesInTheFollowingFrame) {
    AdsFixture f;
    auto i = f.net->create_interstitial("x");
    // A hook added after the network's pump runs later in the same frame, like a component step.
    f.engine.add_hooks({[&] {
                            // The clock reads 1 during the first frame stepped, so the load is
                            // asked for once, after that frame's pump has passed. The second
                            // frame's pump then finishes it without a new request.
                            if (f.engine.clock().frame == 1) i->load(f.npa("0"));
                        },
                        {}});
    f.frames(1);
    EXPECT_EQ(i->state(), AdState::loading);
    f.frames(1);
    EXPECT_EQ(i->state(), AdState::loaded);
}

TEST(AdNetwork, SerialsCountPerKindAndCallsAreRecordedInTheConsoleFormat) {
    AdsFixture f;
    f.net->initialize([] {});
    auto i1 = f.net->create_interstitial("i");
    auto i2 = f.net->create_interstitial("i");
    auto b = f.net->create_banner("b", AdSize::medium_rectangle(), AdPosition::bottom_left);
    auto c = f.net->create_banner("c", AdSize::custom(320, 50), 10, 0);
    auto s = f.net->create_banner("s", AdSize::smart_banner(), AdPosition::top);
    auto r = f.net->create_rewarded("r");
    i2->load(f.npa("1"));
    r->load(AdRequest::Builder().build());
    b->hide();
    b->show();
    b->destroy();
    // A null callback is accepted, and the load still runs to its end. Its request line carries no
    // number, because the object and its serial exist only once the load succeeds.
    f.net->load_rewarded_interstitial("ri", AdRequest::Builder().build(), nullptr);
    f.frames(1);
    EXPECT_EQ(i1->serial(), 1);
    EXPECT_EQ(i2->serial(), 2);
    EXPECT_EQ(b->serial(), 1);
    EXPECT_EQ(r->serial(), 1);
    // Lines stand in call order across all kinds, while each kind counts from 1: the third banner
    // is banner#3 although two interstitials came before it. A request without the npa extra is
    // written as npa=none.
    EXPECT_EQ(f.net->drain_calls(), (Calls{
                                        "init",
                                        "interstitial#1 create id=i",
                                        "interstitial#2 create id=i",
                                        "banner#1 create id=b size=300x250 pos=bottom-left",
                                        "banner#2 create id=c size=320x50 at=10,0",
                                        "banner#3 create id=s size=smart pos=top",
                                        "rewarded#1 create id=r",
                                        "interstitial#2 load npa=1",
                                        "rewarded#1 load npa=none",
                                        "banner#1 hide",
                                        "banner#1 show",
                                        "banner#1 destroy",
                                        "rewardedinterstitial load id=ri npa=none",
                                        "rewardedinterstitial#1 loaded",
                                    }));
    // Draining hands the lines over and leaves the record empty, so a test can look at one stretch
    // of calls at a time.
    EXPECT_TRUE(f.net->drain_calls().empty());
}

TEST(AdNetwork, ManualLoadsWaitAndCompleteAtOnceBetweenFrames) {
    AdsFixture f;
    f.net->settings.fill = AdNetwork::FillMode::manual;
    auto r = f.rewarded();
    r->load(f.npa("1"));
    // Several frames pass to show that the pump leaves manual loads alone.
    f.frames(5);
    EXPECT_EQ(r->state(), AdState::loading);
    EXPECT_TRUE(f.net->has_pending_load(*r));
    // The second argument is the outcome: false fails the load. The event is delivered within this
    // call, with no frame in between.
    EXPECT_TRUE(f.net->complete_load(*r, false));
    EXPECT_EQ(r->state(), AdState::failed);
    EXPECT_EQ(f.events, (Calls{"rewarded#1 failed"}));
    EXPECT_FALSE(f.net->complete_load(*r, true)) << "nothing is pending any more";
    // A second load replaces the one in flight: one completion, one event.
    r->load(f.npa("1"));
    r->load(f.npa("1"));
    EXPECT_EQ(f.net->pending_loads(), 1u);
    // A load can also be named by kind and serial, as in the label rewarded#1. Serial 2 was never
    // created, so the next call finds nothing.
    EXPECT_TRUE(f.net->complete_load(AdKind::rewarded, 1, true));
    EXPECT_FALSE(f.net->complete_load(AdKind::rewarded, 2, true));
    EXPECT_EQ(f.events, (Calls{"rewarded#1 failed", "rewarded#1 loaded"}));
}

TEST(AdNetwork, RewardedShowSuspendsTheGameAndEarnComesBeforeClose) {
    AdsFixture f;
    auto r = f.rewarded();
    r->load(f.npa("1"));
    f.frames(1);
    f.events.clear();
    // The frame that finished the load also stepped the probe; without this clear the count of 0
    // below would not hold.
    f.journal.clear();
    r->show();
    EXPECT_TRUE(f.engine.suspended());
    ASSERT_TRUE(f.net->on_screen());
    EXPECT_EQ(f.net->on_screen()->kind, AdKind::rewarded);
    EXPECT_EQ(r->state(), AdState::showing);
    // Taken after show(), so it is the time at which the game stopped.
    float t = f.engine.time();
    f.frames(10);
    EXPECT_EQ(f.updates(), 0) << "no component step runs while suspended";
    EXPECT_EQ(f.engine.time(), t) << "game time stands still";
    EXPECT_TRUE(f.net->earn());
    EXPECT_FALSE(f.net->earn()) << "a showing grants its reward once";
    EXPECT_TRUE(f.net->close());
    EXPECT_FALSE(f.engine.suspended());
    EXPECT_FALSE(f.net->on_screen());
    EXPECT_EQ(r->state(), AdState::closed);
    EXPECT_EQ(f.events, (Calls{"rewarded#1 opening", "rewarded#1 earned", "rewarded#1 closed"}));
    // One frame gives one step: the ten frames spent under the ad are not made up for.
    f.frames(1);
    EXPECT_EQ(f.updates(), 1);
    EXPECT_FALSE(f.net->close()) << "nothing on screen";
}

TEST(AdNetwork, ADroppedRewardedAdStillReportsItsEvents) {
    AdsFixture f;
    auto r = f.rewarded();
    r->load(f.npa("1"));
    f.frames(1);
    r->show();
    // A weak pointer watches the first ad without keeping it alive, so that its release can be
    // seen at the end.
    std::weak_ptr<RewardedAd> seen = r;
    r = f.rewarded();  // the game replaces its field while the first is on screen
    r->load(f.npa("1"));
    r.reset();  // and drops the second one during its load
    // Removes only the first ad's loaded line. Its opening has not been delivered yet, which is
    // why that line is still expected below.
    f.events.clear();
    EXPECT_TRUE(f.net->earn());
    EXPECT_TRUE(f.net->close());
    f.frames(1);
    EXPECT_EQ(f.events,
              (Calls{"rewarded#1 opening", "rewarded#1 earned", "rewarded#1 closed", "rewarded#2 loaded"}));
    f.frames(1);
    EXPECT_TRUE(seen.expired()) << "the network lets go once nothing can happen to it";
}

TEST(AdNetwork, ShowsThatCannotHappenAreReportedPerKind) {
    AdsFixture f;
    f.net->settings.fill = AdNetwork::FillMode::manual;
    auto i = f.net->create_interstitial("i");
    i->opening.subscribe(f.note("opening"));
    i->load(f.npa("1"));
    // The load is still in flight in manual mode, so this show comes too early.
    i->show();  // before its load: the SDK has nothing to show
    auto r = f.rewarded();
    r->show();
    f.frames(1);
    EXPECT_FALSE(f.engine.suspended());
    // Only the rewarded ad reports the refusal; the interstitial leaves no line, not even an
    // opening.
    EXPECT_EQ(f.events, (Calls{"rewarded#1 failed to show"}));
    EXPECT_FALSE(f.net->earn());
    EXPECT_FALSE(f.net->fail_show());
}

TEST(AdNetwork, InterstitialIsShownOnceAndDestroyingItOnScreenEndsTheSuspension) {
    AdsFixture f;
    auto i = f.net->create_interstitial("i");
    i->opening.subscribe(f.note("opening"));
    i->closed.subscribe(f.note("closed"));
    i->load(f.npa("1"));
    f.frames(1);
    i->show();
    EXPECT_FALSE(f.net->earn()) << "an interstitial grants no reward";
    // Failing a show is refused for an interstitial too, so it stays on screen until the close
    // below.
    EXPECT_FALSE(f.net->fail_show());
    f.net->close();
    // One load gives one showing. Showing again would need another load.
    i->show();
    EXPECT_FALSE(f.engine.suspended()) << "a closed interstitial does not show again";
    auto j = f.net->create_interstitial("j");
    j->load(f.npa("1"));
    f.frames(1);
    j->show();
    // Destroying takes the ad off screen and resumes the game without a call to close(). Nothing
    // is subscribed to j, so the lines compared below belong to i alone.
    j->destroy();
    EXPECT_FALSE(f.engine.suspended());
    EXPECT_FALSE(f.net->on_screen());
    f.frames(1);
    EXPECT_EQ(f.events, (Calls{"interstitial#1 opening", "interstitial#1 closed"}));
}

TEST(AdNetwork, DestroyedBannerIgnoresEveryLaterCall) {
    AdsFixture f;
    // Manual mode keeps the load in flight, so destroy() meets a request that has not ended.
    f.net->settings.fill = AdNetwork::FillMode::manual;
    auto b = f.net->create_banner("b", AdSize::banner(), AdPosition::bottom);
    b->loaded.subscribe(f.note("loaded"));
    b->load(f.npa("1"));
    b->destroy();
    EXPECT_FALSE(f.net->has_pending_load(*b)) << "its load is abandoned";
    b->show();
    b->hide();
    b->destroy();
    b->load(f.npa("1"));
    f.frames(2);
    // Destroyed is final: neither show() nor a new load() leads out of it.
    EXPECT_EQ(b->state(), AdState::destroyed);
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(f.net->visible_banners().empty());
    auto calls = f.net->drain_calls();
    EXPECT_EQ(calls.back(), "banner#1 load npa=1") << "calls are still recorded";
}

TEST(AdNetwork, BannerShowsOnceLoadedUntilHidden) {
    AdsFixture f;
    auto b = f.net->create_banner("b", AdSize::banner(), AdPosition::top);
    auto h = f.net->create_banner("h", AdSize::banner(), AdPosition::top);
    b->load(f.npa("1"));
    h->load(f.npa("1"));
    // Hiding is remembered while the load runs. The load still succeeds, but ends in loaded, where
    // the other banner goes on to showing without any call to show().
    h->hide();
    f.frames(1);
    EXPECT_EQ(b->state(), AdState::showing);
    EXPECT_EQ(h->state(), AdState::loaded) << "hidden before its load, it stays off screen";
    ASSERT_EQ(f.net->visible_banners().size(), 1u);
    // A hidden banner keeps its content and falls back to loaded, so a later show() needs no new
    // load.
    b->hide();
    EXPECT_EQ(b->state(), AdState::loaded);
    h->show();
    EXPECT_EQ(h->state(), AdState::showing);
    EXPECT_EQ(f.net->visible_banners().front(), h);
}

TEST(AdNetwork, RewardedInterstitialLoadsPresentsOnceAndFailsToPresentAfterwards) {
    AdsFixture f;
    std::shared_ptr<RewardedInterstitialAd> ad;
    int errors = 0, rewards = 0;
    // The callback gets either an ad or an error. On an error `ad` is left as it was.
    auto done = [&](std::shared_ptr<RewardedInterstitialAd> a, const std::optional<AdError>& e) {
        if (e) ++errors;
        else ad = std::move(a);
    };
    f.net->settings.fill = AdNetwork::FillMode::manual;
    f.net->load_rewarded_interstitial("ri", AdRequest::Builder().build(), done);
    f.net->load_rewarded_interstitial("ri", AdRequest::Builder().build(), done);
    // Two requests are waiting and each call ends one of them: the first fails, the second
    // succeeds, and a third call finds none left.
    EXPECT_TRUE(f.net->complete_rewarded_interstitial_load(false));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(f.net->complete_rewarded_interstitial_load(true));
    EXPECT_FALSE(f.net->complete_rewarded_interstitial_load(true));
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->label(), "rewardedinterstitial#1") << "a failed load makes no object and uses no serial";
    ad->presented.subscribe(f.note("presented"));
    ad->paid.subscribe(f.note("paid"));
    ad->dismissed.subscribe(f.note("dismissed"));
    ad->failed_to_present.subscribe(f.note("failed to present"));
    // The reward goes to the callback given to show(), not to an event, so it is counted apart
    // from the event lines.
    ad->show([&](const Reward&) { ++rewards; });
    EXPECT_TRUE(f.engine.suspended());
    EXPECT_TRUE(f.net->earn());
    EXPECT_TRUE(f.net->close());
    EXPECT_EQ(rewards, 1);
    // The ad was used up by its first showing. This call reports a failure to present and does not
    // suspend the game.
    ad->show([&](const Reward&) { ++rewards; });
    f.frames(1);
    EXPECT_FALSE(f.engine.suspended());
    EXPECT_EQ(f.events,
              (Calls{"rewardedinterstitial#1 presented", "rewardedinterstitial#1 paid",
                     "rewardedinterstitial#1 dismissed", "rewardedinterstitial#1 failed to present"}));
}

TEST(AdNetwork, FailShowTakesTheRewardedAdOffScreen) {
    AdsFixture f;
    auto r = f.rewarded();
    r->load(f.npa("1"));
    f.frames(1);
    r->show();
    // The failure comes after the opening and takes the place of the close: the game resumes and
    // no closed line follows.
    EXPECT_TRUE(f.net->fail_show());
    EXPECT_FALSE(f.engine.suspended());
    EXPECT_EQ(r->state(), AdState::failed);
    EXPECT_EQ(f.events, (Calls{"rewarded#1 loaded", "rewarded#1 opening", "rewarded#1 failed to show"}));
}

TEST(AdNetwork, SimulatedLoadsTakeTheirLatencyAndFollowTheFillRate) {
    AdsFixture f;
    f.net->settings.fill = AdNetwork::FillMode::simulated;
    f.net->settings.latency = 0.5;
    // A rate of 0 fills no load and a rate of 1 fills every load, so the outcome is fixed in both
    // halves of the test.
    f.net->settings.fill_rate = 0;
    auto a = f.net->create_interstitial("a");
    a->load(f.npa("1"));
    f.frames(20, 0.02);  // 0.4 s
    EXPECT_EQ(a->state(), AdState::loading);
    // Six more frames bring the total to 26 * 0.02 = 0.52 s, just past the latency of 0.5 s.
    f.frames(6, 0.02);
    EXPECT_EQ(a->state(), AdState::failed);
    f.net->settings.fill_rate = 1;
    // A failed ad may be loaded again, and waits the full latency anew: 30 * 0.02 = 0.6 s is
    // enough.
    a->load(f.npa("1"));
    f.frames(30, 0.02);
    EXPECT_EQ(a->state(), AdState::loaded);
}

TEST(AdNetwork, EventsRaisedByHandlersFollowInReportOrder) {
    AdsFixture f;
    auto a = f.net->create_interstitial("a");
    auto b = f.net->create_interstitial("b");
    a->loaded.subscribe(f.note("loaded"));
    b->loaded.subscribe(f.note("loaded"));
    b->opening.subscribe(f.note("opening"));
    // Showing b from a's handler: b's opening comes after the events already reported.
    a->loaded.subscribe([&](const std::shared_ptr<AdObject>&, const EventArgs&) { b->show(); });
    a->load(f.npa("1"));
    b->load(f.npa("1"));
    f.frames(1);
    // The opening line shows that b already counted as loaded when a's handler ran, although b's
    // own loaded line was still to be written.
    EXPECT_EQ(f.events, (Calls{"interstitial#1 loaded", "interstitial#2 loaded", "interstitial#2 opening"}));
}

TEST(AdNetwork, ObjectsOutlivingTheNetworkDoNothing) {
    AdsFixture f;
    auto b = f.net->create_banner("b", AdSize::banner(), AdPosition::top);
    // Gives up the fixture's hold on the network while the banner lives on. No frame may be
    // stepped from here, since the pump hook still has the old pointer.
    f.net.reset();
    b->load(AdRequest::Builder().build());
    b->show();
    b->destroy();
    // The state stays at loading: with the network gone, destroy() does not lead to destroyed as
    // it does in the tests above.
    EXPECT_EQ(b->state(), AdState::loading);
}

}  // namespace
}  // namespace bl::ads
