// The console's advertising lines: the network's reachability and fill mode,
// completing loads by hand, the player's part in a shown advertisement, and
// the listing of SDK calls.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "app/sim/console.h"
#include "game/ads/admob_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/engine.h"

namespace sim {

namespace {

using bl::ads::AdKind;
using bl::ads::AdNetwork;

// Finds the advertising network among the engine's services. A missing network ends the line with
// a `LineError`, so the commands below use the reference without a check.
AdNetwork& network(Console& c) {
    auto* n = c.engine().service<AdNetwork>();
    if (!n) Console::fail("this app has no advertising network");
    return *n;
}

/// The object that the ad manager's field of KIND holds for TIER.
std::shared_ptr<bl::ads::AdObject> held(AdKind kind, long tier) {
    AdmobManager* m = AdmobManager::instance.get();
    if (!m) Console::fail("there is no ad manager");
    // Any tier other than 0 or 1 picks the third field, so `load` checks the range before it calls
    // this. The stated return type brings the fields of all three kinds to one pointer type.
    auto pick = [tier](const auto& a, const auto& b, const auto& c) -> std::shared_ptr<bl::ads::AdObject> {
        return tier == 0 ? a : tier == 1 ? b : c;
    };
    switch (kind) {
        case AdKind::interstitial: return pick(m->interstitial0, m->interstitial1, m->interstitial2);
        case AdKind::banner: return pick(m->bannerView0, m->bannerView1, m->bannerView2);
        case AdKind::rewarded: return pick(m->rewardBasedVideo0, m->rewardBasedVideo1, m->rewardBasedVideo2);
        case AdKind::rewarded_interstitial: break;
    }
    // Reached only for a rewarded interstitial, which has no tier fields here; `load` handles that
    // kind before it would call `held`.
    return nullptr;
}

// Accepts exactly two words; anything else stops the scenario instead of counting as a failed
// load.
bool outcome(const Tok& t) {
    if (t.text == "ok") return true;
    if (t.text == "fail") return false;
    Console::fail("ads load needs ok or fail, not " + t.text);
}

// Completes one pending load by hand. A `#` in the first word selects the form with a serial,
// otherwise a tier is needed. The outcome is read from the last word in both forms, before the
// kind is looked at.
void load(Console& c, const Console::Args& a) {
    // ads load KIND TIER ok|fail · ads load KIND#SERIAL ok|fail
    if (a.size() != 2 && a.size() != 3)
        Console::fail("ads load needs KIND TIER ok|fail or KIND#SERIAL ok|fail");
    AdNetwork& net = network(c);
    const std::string& what = a[0].text;
    bool ok = outcome(a.back());
    if (auto hash = what.find('#'); hash != std::string::npos) {
        if (a.size() != 2) Console::fail("ads load KIND#SERIAL needs only ok or fail");
        auto kind = bl::ads::parse_kind(what.substr(0, hash));
        if (!kind) Console::fail("unknown advertisement kind " + what.substr(0, hash));
        // For `banner#12` the kind is `banner` and the serial 12.
        long serial = Console::parse_long(Tok{what.substr(hash + 1)});
        // Tested while still a `long`: the cast to `int` below could turn a larger number into the
        // serial of another advertisement.
        if (serial < 1 || serial > INT32_MAX)
            Console::fail("no advertisement has the serial " + std::to_string(serial));
        if (*kind == AdKind::rewarded_interstitial)
            Console::fail(
                "a rewarded interstitial gets its serial only once loaded; use ads load rewardedinterstitial "
                "0");
        if (!net.complete_load(*kind, static_cast<int>(serial), ok))
            Console::fail(what + " has no pending load");
        return;
    }
    if (a.size() != 3) Console::fail("ads load KIND needs a TIER (0-2)");
    auto kind = bl::ads::parse_kind(what);
    if (!kind) Console::fail("unknown advertisement kind " + what);
    // The tier word must be a number for every kind, but a rewarded interstitial does not use its
    // value.
    long tier = Console::parse_long(a[1]);
    if (*kind == AdKind::rewarded_interstitial) {
        if (!net.complete_rewarded_interstitial_load(ok))
            Console::fail("no rewarded-interstitial load is pending");
        return;
    }
    if (tier < 0 || tier > 2) Console::fail("TIER is 0, 1 or 2");
    auto ad = held(*kind, tier);
    // The manager's field for this tier can be empty, and `complete_load` below needs an object to
    // refer to.
    if (!ad) Console::fail("the ad manager holds no " + what + " for tier " + std::to_string(tier));
    if (!net.complete_load(*ad, ok)) Console::fail(ad->label() + " has no pending load");
}

// Names the shown advertisement as kind and serial, such as `banner#3`, for the failure messages
// of `ads earn` and `ads failshow`.
std::string on_screen_name(AdNetwork& net) {
    auto s = net.on_screen();
    if (!s) return "nothing";
    return std::string(bl::ads::kind_word(s->kind)) + "#" + std::to_string(s->serial);
}

}  // namespace

// Registers the lines of this subsystem. Everything but `ads calls` is marked as set-up, so a
// scenario can choose reachability and fill mode before `start`, ahead of the game's first
// request.
void add_ads_commands(Console& console) {
    console.add_command(
        "net",
        [](Console& c, const Console::Args& a) {
            if (a.size() != 1 || (a[0].text != "on" && a[0].text != "off"))
                Console::fail("net needs on or off");
            // The check above leaves only `on` and `off`, so comparing with `on` is enough.
            network(c).settings.reachable = a[0].text == "on";
        },
        true);
    console.add_command(
        "ads auto",
        [](Console& c, const Console::Args& a) {
            if (!a.empty()) Console::fail("ads auto takes no arguments");
            network(c).settings.fill = AdNetwork::FillMode::automatic;
        },
        true);
    console.add_command(
        "ads manual",
        [](Console& c, const Console::Args& a) {
            if (!a.empty()) Console::fail("ads manual takes no arguments");
            network(c).settings.fill = AdNetwork::FillMode::manual;
        },
        true);
    console.add_command("ads load", load, true);
    console.add_command(
        "ads earn",
        [](Console& c, const Console::Args&) {
            AdNetwork& net = network(c);
            auto s = net.on_screen();
            // Tested before `earn()` so that a second reward gets its own message; otherwise the
            // line would claim that no rewarded advertisement is on screen.
            if (s && s->earned) Console::fail(on_screen_name(net) + " has already granted its reward");
            if (!net.earn())
                Console::fail("no rewarded advertisement is on screen (" + on_screen_name(net) + ")");
        },
        true);
    console.add_command(
        "ads close",
        [](Console& c, const Console::Args&) {
            if (!network(c).close()) Console::fail("no advertisement is on screen");
        },
        true);
    console.add_command(
        "ads failshow",
        [](Console& c, const Console::Args&) {
            AdNetwork& net = network(c);
            if (!net.fail_show())
                Console::fail("no rewarded advertisement is on screen (" + on_screen_name(net) + ")");
        },
        true);
    // Registered without the early flag, so this listing belongs after `start`.
    console.add_listing("ads calls", [](Console& c, const Console::Args&) {
        for (auto& call : network(c).drain_calls()) c.out() << "ads: " << call << "\n";
    });
}

}  // namespace sim
