/*
 * Turns the text of a feed into the banner links to show, for two sets with different rules. For
 * Main, the parsed feed is reversed, its entries are grouped by screen, and one link per screen is
 * picked by a rotation position. For Backscreen, links are appended to a list, without installed
 * or repeated games. Either kind of run can ask for another with the installed filter relaxed,
 * which main_sequence and backscreen_sequence carry out. Runs take positions and lists as values
 * and hand back the results, position writes included, for the caller to apply.
 */
#include "game/promo/ias_feed.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

namespace promo {

namespace {

// Problems listed one by one before the rest are only counted: a broken feed
// must not flood the log.
constexpr std::size_t kMaxProblemLines = 16;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the given text, so the result must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The first check that fails fills `why`. An entry comes back whole or not at all, so later code
// can count on a screen of 1 to 9 and a slot of one character.
std::optional<SlotEntry> read_entry(const bl::JsonNode& node, FeedSet set, std::string& why) {
    if (!node.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    SlotEntry e;
    const std::pair<const char*, std::string*> members[] = {
        {"slotid", &e.slotid}, {"adurl", &e.adurl}, {"imgurl", &e.imgurl}};
    for (const auto& [name, out] : members) {
        auto value = node[name].string_value();
        if (!value) {
            why = std::string("\"") + name + "\" is missing or not a string";
            return std::nullopt;
        }
        if (value->size() > max_member_length) {
            why = std::string("\"") + name + "\" is longer than " + std::to_string(max_member_length) +
                  " bytes";
            return std::nullopt;
        }
        *out = std::move(*value);
    }
    if (e.slotid.size() < 2) {
        why = "\"slotid\" is shorter than two characters";
        return std::nullopt;
    }
    // The last two characters carry the meaning: "promo2b" is screen 2, slot "b". What stands
    // before them is not examined.
    const char screen = e.slotid[e.slotid.size() - 2];
    if (screen < '1' || screen > '9') {
        why = "the screen character of \"slotid\" is not a digit 1 to 9";
        return std::nullopt;
    }
    e.screen = screen - '0';
    e.slot = e.slotid.substr(e.slotid.size() - 1);
    // Backscreen tells games apart by this key, so an entry without one could not be matched
    // against later links. Main does not use the key and keeps such an entry.
    if (set == FeedSet::Backscreen && link_key(e.adurl).empty()) {
        why = "\"adurl\" names no game (no text after its first \"=\")";
        return std::nullopt;
    }
    return e;
}

// Notes the entries left out and writes the closing count from its destructor, so the vector
// behind `out` must outlive it. Twenty bad entries give 16 lines and then "and 4 more slot entries
// left out". With a null `out` it records nothing.
class ProblemList {
public:
    explicit ProblemList(std::vector<std::string>* out) : out_(out) {}
    ~ProblemList() {
        if (out_ && unlisted_ > 0) {
            out_->push_back("and " + std::to_string(unlisted_) + " more slot entries left out");
        }
    }
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    void add(std::size_t index, const std::string& why) {
        if (!out_) return;
        if (listed_ < kMaxProblemLines) {
            out_->push_back("slots[" + std::to_string(index) + "] left out: " + why);
            ++listed_;
        } else {
            ++unlisted_;
        }
    }

private:
    std::vector<std::string>* out_;
    std::size_t listed_ = 0;
    std::size_t unlisted_ = 0;
};

// Parses C#-style int text: blanks around, an optional sign, decimal digits, 32 bits.
std::optional<int> parse_int32(std::string_view s) {
    s = trim(s);
    // from_chars accepts a minus but no plus, so the plus is removed by hand. The test after it
    // keeps "+-5" from being read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "12a" stops at the "a" and fails, and 2147483648 fails as
    // out of range.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::string_view set_name(FeedSet set) { return set == FeedSet::Main ? "Main" : "Backscreen"; }

std::optional<bl::JsonNode> parse_feed(std::string_view text, std::string& error) {
    std::string why;
    auto root = bl::JsonNode::parse(text, &why);
    if (!root) {
        error = "the feed is not JSON: " + why;
        return std::nullopt;
    }
    if (!(*root)["slots"].is_array()) {
        error = "the feed has no \"slots\" array";
        return std::nullopt;
    }
    return root;
}

// Writes the entries out as text from last to first and parses that again, so the result is a
// document of its own. It holds the "slots" member alone, without the nulls: A, null, B becomes B,
// A. Indexes in later problem notes therefore refer to this new order, not to the feed as it
// arrived.
std::optional<bl::JsonNode> reversed_feed(const bl::JsonNode& feed, std::string& error) {
    const bl::JsonNode slots = feed["slots"];
    if (!slots.is_array()) {
        error = "the feed has no \"slots\" array";
        return std::nullopt;
    }
    // The entries' texts need a separator between them to make one array.
    std::string text = "{\"slots\":[";
    bool first = true;
    for (std::size_t i = slots.count(); i-- > 0;) {
        const bl::JsonNode entry = slots.at(i);
        if (entry.is_null()) continue;
        if (!first) text += ',';
        text += entry.json_text();
        first = false;
    }
    text += "]}";
    std::string why;
    auto root = bl::JsonNode::parse(text, &why);
    if (!root) error = "the reversed feed does not parse: " + why;
    return root;
}

std::vector<SlotEntry> read_entries(const bl::JsonNode& root, FeedSet set,
                                    std::vector<std::string>* problems) {
    std::vector<SlotEntry> out;
    const bl::JsonNode slots = root["slots"];
    if (!slots.is_array()) {
        if (problems) problems->push_back("the feed has no \"slots\" array");
        return out;
    }
    ProblemList notes(problems);
    std::size_t beyond_cap = 0;
    // Starting at 0 means that the first Main entry kept must be for screen 1. Screens 1, 1, 3, 2
    // keep 1, 1, 2: the 3 is left out without moving this value on, so the 2 still fits.
    int previous_screen = 0;
    const std::size_t n = slots.count();
    for (std::size_t i = 0; i < n; ++i) {
        const bl::JsonNode node = slots.at(i);
        if (node.is_null()) continue;
        // The cap counts entries kept, so bad ones do not use it up. Those past it are counted
        // without being checked.
        if (out.size() >= max_feed_entries) {
            ++beyond_cap;
            continue;
        }
        std::string why;
        auto entry = read_entry(node, set, why);
        if (!entry) {
            notes.add(i, why);
            continue;
        }
        if (set == FeedSet::Main) {
            // Screens come in runs 1, 2, 3 in reading order; anything else would
            // leave a grouping without its screen.
            if (entry->screen != previous_screen && entry->screen != previous_screen + 1) {
                notes.add(i, "screen " + std::to_string(entry->screen) + " out of order after screen " +
                                 std::to_string(previous_screen));
                continue;
            }
            previous_screen = entry->screen;
        }
        out.push_back(std::move(*entry));
    }
    // This line lands before the closing count of `notes`, whose destructor runs on return.
    if (problems && beyond_cap > 0) {
        problems->push_back(std::to_string(beyond_cap) + " slot entries beyond the first " +
                            std::to_string(max_feed_entries) + " left out");
    }
    return out;
}

bool contains(std::string_view hay, std::string_view needle) {
    // An empty needle is found in any text, unlike an empty key in KeySearch::found_in.
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    // Knuth-Morris-Pratt: a crafted feed cannot make this quadratic.
    std::vector<std::size_t> border(needle.size(), 0);
    // border[i] is the length of the longest proper prefix of the needle that also ends at i:
    // "aab" gives 0, 1, 0. On a mismatch the search falls back to that length and does not step
    // back in the text, so in "aaab" the third "a" drops k from 2 to 1 and raises it to 2 again
    // before the "b" completes the match.
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
        if (needle[i] == needle[k]) ++k;
        border[i] = k;
    }
    for (std::size_t i = 0, k = 0; i < hay.size(); ++i) {
        while (k > 0 && hay[i] != needle[k]) k = border[k - 1];
        if (hay[i] == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

// A name counts wherever it stands in the link, so "a.game" also matches a link that holds
// "a.game2".
bool is_installed(std::string_view adurl, const std::vector<std::string>& installed) {
    for (const auto& name : installed)
        if (contains(adurl, name)) return true;
    return false;
}

// Takes the text between the first "=" and the second, or the end if there is no second:
// "id=a.b&ref=c" gives "a.b&ref". The result is a view into adurl.
std::string_view link_key(std::string_view adurl) {
    const auto first = adurl.find('=');
    if (first == std::string_view::npos) return {};
    const std::string_view rest = adurl.substr(first + 1);
    return rest.substr(0, rest.find('='));
}

bool eligible(const SlotEntry& e, const MainRules& rules, const std::vector<bool>& skip_installed) {
    // The bundle's own link is left out whatever the flags say.
    if (contains(e.adurl, rules.bundle_id)) return false;
    const auto k = static_cast<std::size_t>(e.screen - 1);
    // Flags are indexed by screen number minus 1, and a screen past their end counts as not
    // flagged. On a first run the vector is empty, so the installed filter applies to each screen.
    const bool skip = k < skip_installed.size() && skip_installed[k];
    return skip || !is_installed(e.adurl, rules.installed);
}

std::vector<IAS_Grouping> group_screens(const std::vector<SlotEntry>& entries, const MainRules& rules,
                                        const std::vector<bool>& skip_installed) {
    std::vector<IAS_Grouping> groupings;
    int previous = 0;
    for (const auto& e : entries) {
        if (e.screen != previous) {
            // Entries come from read_entries, so a new screen is the next one.
            if (static_cast<std::size_t>(e.screen) != groupings.size() + 1) continue;
            groupings.emplace_back();
            groupings[static_cast<std::size_t>(e.screen - 1)].ScreenID = e.screen;
            previous = e.screen;
        }
        // Tested after the grouping is opened, so that a screen whose entries all drop out still
        // has an empty grouping for mark_empty_screens to find.
        if (!eligible(e, rules, skip_installed)) continue;
        groupings[static_cast<std::size_t>(e.screen - 1)].SlotIDs().push_back(e.slot);
    }
    return groupings;
}

// Appends one flag per grouping. Starting from an empty vector, flag k stands for screen k + 1; on
// a re-run over the same n screens the new flags land behind the first n, which go on ruling in
// `eligible`.
std::vector<int> mark_empty_screens(const std::vector<IAS_Grouping>& groupings,
                                    std::vector<bool>& skip_installed) {
    std::vector<int> empty;
    for (const auto& g : groupings) {
        const bool none = g.SlotIDs().empty();
        skip_installed.push_back(none);
        if (none) empty.push_back(g.ScreenID);
    }
    return empty;
}

// Needs groupings built from the same entries, rules and flags: the size of a screen's slot list
// is then the number of its eligible entries, so the running count c does reach the chosen
// position.
MainChoice choose_banners(const std::vector<SlotEntry>& entries, const std::vector<IAS_Grouping>& groupings,
                          const MainRules& rules, const std::vector<bool>& skip_installed,
                          const RotationStore& rotation) {
    MainChoice out;
    // A screen without a pick keeps empty strings, so index k stands for screen k + 1 in both
    // lists.
    out.urls.assign(groupings.size(), std::string());
    out.image_urls.assign(groupings.size(), std::string());
    std::vector<int> positions(groupings.size(), 0);  // by screen number - 1
    int last_screen = 0;
    int c = 0;
    for (const auto& e : entries) {
        const auto k = static_cast<std::size_t>(e.screen - 1);
        if (k >= groupings.size() || !eligible(e, rules, skip_installed)) continue;
        if (e.screen == last_screen) {
            ++c;
        } else {
            // Done at a screen's first eligible entry. With three entries, a stored 0 moves to 1
            // and picks the second, and a stored 2 wraps to 0. A screen not marked in rules.stored
            // also steps on from the position read, but the step is not written back.
            const int p = rotation.read ? rotation.read(e.screen) : 0;
            const int n = static_cast<int>(groupings[k].SlotIDs().size());
            // A stored position outside the screen's entries (the feed shrank,
            // or the store holds nonsense) starts the rotation over.
            const int next = (p >= 0 && p < n - 1) ? p + 1 : 0;
            positions[k] = next;
            if (k < rules.stored.size() && rules.stored[k] && rotation.write) rotation.write(e.screen, next);
            last_screen = e.screen;
            c = 0;
        }
        if (c == positions[k]) {
            out.urls[k] = e.adurl;
            out.image_urls[k] = e.imgurl;
        }
    }
    return out;
}

MainPasses main_passes(const std::vector<SlotEntry>& entries, const MainRules& rules,
                       std::vector<bool>& skip_installed, const RotationStore& rotation) {
    MainPasses out;
    // Must be read before mark_empty_screens, which fills the vector.
    const bool first_run = skip_installed.empty();
    const auto groupings = group_screens(entries, rules, skip_installed);
    out.empty_screens = mark_empty_screens(groupings, skip_installed);
    // Stops before choose_banners, so a run that is to be repeated writes no rotation position and
    // the rotation moves one step, not two. A later run goes on to choose even if a screen is
    // still empty.
    if (!out.empty_screens.empty() && first_run) {
        out.rerun = true;
        return out;
    }
    out.choice = choose_banners(entries, groupings, rules, skip_installed, rotation);
    return out;
}

namespace {
// A listed game's key with its search table made once: every later link is
// searched for it.
class KeySearch {
public:
    explicit KeySearch(std::string key) : key_(std::move(key)), border_(key_.size(), 0) {
        for (std::size_t i = 1, k = 0; i < key_.size(); ++i) {
            while (k > 0 && key_[i] != key_[k]) k = border_[k - 1];
            if (key_[i] == key_[k]) ++k;
            border_[i] = k;
        }
    }
    const std::string& key() const { return key_; }
    bool found_in(std::string_view hay) const {
        if (key_.empty() || key_.size() > hay.size()) return false;
        for (std::size_t i = 0, k = 0; i < hay.size(); ++i) {
            while (k > 0 && hay[i] != key_[k]) k = border_[k - 1];
            if (hay[i] == key_[k]) ++k;
            if (k == key_.size()) return true;
        }
        return false;
    }

private:
    // Must stay declared before border_, whose initialiser reads key_.size(); members are
    // initialised in the order of their declaration.
    std::string key_;
    std::vector<std::size_t> border_;
};
}  // namespace

void list_backscreen(const std::vector<SlotEntry>& entries, const std::vector<std::string>& installed,
                     bool skip_installed, std::vector<std::string>& urls,
                     std::vector<std::string>& image_urls) {
    // The usual duplicate names the same game: its own key is listed already,
    // found in the set at once. Any other listed key found in the link counts
    // too, which takes a search per listed key.
    std::vector<KeySearch> keys;
    std::unordered_set<std::string> listed_keys;
    keys.reserve(urls.size() + entries.size());
    auto add_key = [&](std::string_view link) {
        std::string key(link_key(link));
        // Also keeps `keys` free of repeats, which holds down the number of searches per link.
        if (key.empty() || !listed_keys.insert(key).second) return;  // a link without a key matches none
        keys.emplace_back(std::move(key));
    };
    // Links carried in from an earlier run are keyed first, so a re-run over the same entries does
    // not list them again.
    for (const auto& u : urls) add_key(u);
    for (const auto& e : entries) {
        if (!skip_installed && is_installed(e.adurl, installed)) continue;
        const std::string_view own = link_key(e.adurl);
        bool listed = !own.empty() && listed_keys.count(std::string(own)) > 0;
        // With the key "a.b" listed, the link "id=a.bc" has the new key "a.bc" but contains "a.b",
        // so it counts as a repeat.
        for (std::size_t k = 0; !listed && k < keys.size(); ++k) listed = keys[k].found_in(e.adurl);
        if (listed) continue;
        urls.push_back(e.adurl);
        image_urls.push_back(e.imgurl);
        add_key(e.adurl);
    }
}

// A Fisher-Yates shuffle from the front: place i is swapped with one drawn from i up to, but not
// including, count. The same swap is made in both lists, so a link stays beside its image. Items
// beyond the shorter list do not move, and a draw out of range leaves place i as it is.
void shuffle_in_step(std::vector<std::string>& a, std::vector<std::string>& b,
                     const std::function<int(int, int)>& random_range) {
    const int count = static_cast<int>(std::min(a.size(), b.size()));
    for (int i = 0; i < count; ++i) {
        int j = random_range ? random_range(i, count) : i;
        if (j < i || j >= count) j = i;
        std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
        std::swap(b[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)]);
    }
}

// "a.b, ,c.d," gives "a.b" and "c.d". An answer that yields no name gives nullopt, not an empty
// list, so a caller can tell it from a usable one.
std::optional<std::vector<std::string>> package_names(std::string_view answer) {
    std::string_view text = trim(answer);
    if (text.empty()) return std::nullopt;
    text.remove_suffix(1);  // the trailing separator, or whatever stands there
    std::vector<std::string> names;
    while (true) {
        const auto comma = text.find(',');
        // A piece of blanks only is no name: it would match every link.
        const std::string_view piece = trim(text.substr(0, comma));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (names.empty()) return std::nullopt;
    return names;
}

// "pic.png?12?x" gives three parts, the base "pic.png" and the timestamp 12. The loop adds a part
// before it can stop, so parts[0] exists even for empty text. A second part that is missing, not a
// number or beyond 32 bits gives 0.
ImageUrl split_image_url(std::string_view imgurl) {
    ImageUrl out;
    while (true) {
        const auto q = imgurl.find('?');
        out.parts.emplace_back(imgurl.substr(0, q));
        if (q == std::string_view::npos) break;
        imgurl.remove_prefix(q + 1);
    }
    out.base = out.parts[0];
    out.timestamp = out.parts.size() > 1 ? parse_int32(out.parts[1]).value_or(0) : 0;
    return out;
}

ParsedFeed parse_feed_for(FeedSet set, std::string_view text) {
    ParsedFeed out;
    auto parsed = parse_feed(text, out.error);
    // Main is read from the feed's end, so the rising screen order that read_entries asks for is a
    // falling one in the feed itself. If either step fails, root stays empty and error says why.
    if (parsed && set == FeedSet::Main) parsed = reversed_feed(*parsed, out.error);
    out.root = std::move(parsed);
    return out;
}

MainRun run_main(const bl::JsonNode& root, const MainRules& rules, std::vector<bool> skip_installed,
                 const Positions& positions, bool report) {
    MainRun out;
    const auto entries = read_entries(root, FeedSet::Main, report ? &out.problems : nullptr);
    // Stands in for a store: reads come from `positions`, with 0 for a screen beyond it, and
    // writes are gathered in the result. Both lambdas hold references, so this object must not
    // outlive the call.
    const RotationStore rotation{
        [&positions](int screen) {
            return screen >= 1 && screen <= static_cast<int>(positions.size())
                       ? positions[static_cast<std::size_t>(screen - 1)]
                       : 0;
        },
        [&out](int screen, int position) { out.writes.emplace_back(screen, position); }};
    out.passes = main_passes(entries, rules, skip_installed, rotation);
    // The vector has grown during the passes; the caller needs it for the next run.
    out.skip_installed = std::move(skip_installed);
    return out;
}

BackscreenRun run_backscreen(const bl::JsonNode& root, const std::vector<std::string>& installed,
                             bool skip_installed, int limit, std::vector<std::string> urls,
                             std::vector<std::string> image_urls, bool report) {
    BackscreenRun out;
    const auto entries = read_entries(root, FeedSet::Backscreen, report ? &out.problems : nullptr);
    out.screens.reserve(entries.size());
    for (const auto& e : entries) out.screens.push_back(e.screen);
    list_backscreen(entries, installed, skip_installed, urls, image_urls);
    // Carried links count too: with a limit of 3 and two links listed, a filtered run asks for
    // another. The negative limit is raised to 0 before the cast, which would otherwise turn it
    // into a huge number.
    out.rerun = !skip_installed && urls.size() < static_cast<std::size_t>(std::max(limit, 0));
    out.urls = std::move(urls);
    out.image_urls = std::move(image_urls);
    return out;
}

namespace {
// A re-run is asked for once at most; the bound guards the sequence anyway.
constexpr int kMaxRuns = 3;
}  // namespace

MainSequence main_sequence(const bl::JsonNode& root, const MainRules& rules, std::vector<bool> skip_installed,
                           Positions positions) {
    MainSequence out;
    // Read before the flags are moved into the first run. Together with the run number it has the
    // problems reported once, though each run reads the same entries.
    const bool first = skip_installed.empty();
    for (int run = 0; run < kMaxRuns; ++run) {
        MainRun r = run_main(root, rules, std::move(skip_installed), positions, first && run == 0);
        for (const auto& [screen, position] : r.writes)
            if (screen >= 1 && screen <= static_cast<int>(positions.size()))
                positions[static_cast<std::size_t>(screen - 1)] = position;
        // Copied, because r goes into the result whole. A re-run is asked for when some screen was
        // empty, so the flags now hold at least one value, the next run is no first run, and it
        // cannot ask again.
        skip_installed = r.skip_installed;
        const bool again = r.passes.rerun;
        out.runs.push_back(std::move(r));
        if (!again) break;
    }
    return out;
}

BackscreenSequence backscreen_sequence(const bl::JsonNode& root, const std::vector<std::string>& installed,
                                       bool skip_installed, int limit, std::vector<std::string> urls,
                                       std::vector<std::string> image_urls) {
    BackscreenSequence out;
    for (int run = 0; run < kMaxRuns; ++run) {
        // From the second run on the filter is off, and run_backscreen asks for a re-run just
        // while it is on, so two runs are the most that happen.
        const bool skip = skip_installed || run > 0;
        out.runs.push_back(
            run_backscreen(root, installed, skip, limit, std::move(urls), std::move(image_urls), !skip));
        // Refers into out.runs, where the next push_back may move the elements, so it is used
        // within this turn of the loop alone.
        BackscreenRun& r = out.runs.back();
        if (!r.rerun) break;
        // The re-run carries the lists on: only the last run keeps them.
        urls = std::move(r.urls);
        image_urls = std::move(r.image_urls);
        r.urls.clear();
        r.image_urls.clear();
    }
    return out;
}

}  // namespace promo
