#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/promo/ias_grouping.h"
#include "platform/json/json.h"

/// The cross-promotion feed passes, free of the network, the clock and the
/// scene, so that they can run on any text (the manager's fetch sequences
/// and the feed fuzzer both drive them).
namespace promo {

/// Most slot entries read from one feed; entries beyond are left out. A real
/// feed lists a few dozen, and the backscreen duplicate test is quadratic in
/// the worst case (it runs off the frame).
inline constexpr std::size_t max_feed_entries = 256;
/// Longest "slotid", "adurl" or "imgurl" accepted, in bytes.
inline constexpr std::size_t max_member_length = 2048;
/// Largest feed document downloaded, in bytes.
inline constexpr std::size_t max_feed_bytes = 1u << 20;

enum class FeedSet { Main, Backscreen };

/// "Main" or "Backscreen", as the diagnostics write it.
std::string_view set_name(FeedSet set);

/// One slot entry that keeps the feed contract.
struct SlotEntry {
    std::string slotid;
    std::string adurl;
    std::string imgurl;
    int screen = 0;    ///< the character second from the end of "slotid": 1 to 9
    std::string slot;  ///< the last character of "slotid"
};

/// Parses a feed text: a JSON object whose "slots" is an array. On failure
/// returns nullopt and says why in `error`.
std::optional<bl::JsonNode> parse_feed(std::string_view text, std::string& error);

/// The main set's root: an object whose only member "slots" holds the
/// non-null entries of `feed`'s "slots" array in reverse order, last first.
std::optional<bl::JsonNode> reversed_feed(const bl::JsonNode& feed, std::string& error);

/// The entries of `root`'s "slots" that keep the entry contract (three string
/// members of at most `max_member_length` bytes, a screen digit 1 to 9; for
/// the backscreen set an "=" followed by a game name in "adurl"), in array
/// order and at most `max_feed_entries` of them. For the main set the screen
/// numbers must also come in runs 1, 2, 3 without gaps: an entry that breaks
/// the order is left out too. Null entries are skipped silently; every other
/// entry left out adds a line to `problems` when it is given.
std::vector<SlotEntry> read_entries(const bl::JsonNode& root, FeedSet set,
                                    std::vector<std::string>* problems);

/// Whether `needle` occurs in `hay` (ordinal, case-sensitive), in time linear
/// in both lengths whatever the texts are.
bool contains(std::string_view hay, std::string_view needle);

/// Whether a link names an installed game: it contains one of `installed`.
bool is_installed(std::string_view adurl, const std::vector<std::string>& installed);

/// The text that identifies a backscreen game: between the first "=" of the
/// link and the next "=" (or the end); empty when there is no "=".
std::string_view link_key(std::string_view adurl);

/// What the main passes read besides the feed.
struct MainRules {
    std::string bundle_id;
    std::vector<std::string> installed;
    /// For screens 1 to 5: whether the screen's rotation position is stored.
    std::array<bool, 5> stored{};
};

/// Whether an entry is eligible for the main set: not this game, and not
/// installed unless the flag of its screen says to skip that check.
bool eligible(const SlotEntry& e, const MainRules& rules, const std::vector<bool>& skip_installed);

/// Grouping pass: one grouping per screen run, with the slot characters of
/// the run's eligible entries.
std::vector<IAS_Grouping> group_screens(const std::vector<SlotEntry>& entries, const MainRules& rules,
                                        const std::vector<bool>& skip_installed);

/// Completeness pass: appends one flag per grouping to `skip_installed`, true
/// for a grouping without eligible entries; returns those groupings' screen ids.
std::vector<int> mark_empty_screens(const std::vector<IAS_Grouping>& groupings,
                                    std::vector<bool>& skip_installed);

/// Rotation positions kept across launches, by screen number (1-based).
struct RotationStore {
    std::function<int(int screen)> read;
    std::function<void(int screen, int position)> write;
};

/// The main set: one link and one image URL per grouping, in screen order.
struct MainChoice {
    std::vector<std::string> urls;
    std::vector<std::string> image_urls;
};

/// Choice pass: every screen moves to its next rotation position and shows
/// the eligible entry there; positions of stored screens are written back. A
/// screen without any eligible entry gets an empty link and image URL, so
/// that banner k + 1 still belongs to screen k + 1.
MainChoice choose_banners(const std::vector<SlotEntry>& entries, const std::vector<IAS_Grouping>& groupings,
                          const MainRules& rules, const std::vector<bool>& skip_installed,
                          const RotationStore& rotation);

/// Backscreen list pass: appends every entry not yet listed (installed ones
/// left out unless `skip_installed`) to the two lists. An entry is already
/// listed when the key of a listed link (`link_key`) occurs in its link.
void list_backscreen(const std::vector<SlotEntry>& entries, const std::vector<std::string>& installed,
                     bool skip_installed, std::vector<std::string>& urls,
                     std::vector<std::string>& image_urls);

/// Shuffles two lists of one length in step: for each i, j drawn from [i, count).
void shuffle_in_step(std::vector<std::string>& a, std::vector<std::string>& b,
                     const std::function<int(int low, int high)>& random_range);

/// The package names in an answer of the package search: trimmed, its last
/// character (the trailing separator) dropped, split at "," with empty pieces
/// dropped and each piece trimmed. Nullopt when no piece is left.
std::optional<std::vector<std::string>> package_names(std::string_view answer);

/// A banner image URL split at "?": the base URL (the cache key) and the
/// timestamp (part 1; 0 when missing or not a 32-bit decimal integer).
struct ImageUrl {
    std::vector<std::string> parts;
    std::string base;
    int timestamp = 0;
};
ImageUrl split_image_url(std::string_view imgurl);

/// The main set's passes of one run: grouping, completeness and, unless a
/// re-run is due, the choice. A re-run is due when a screen has no eligible
/// entry and this is the first run (`skip_installed` empty on entry): its
/// flags are then in `skip_installed`. A re-run never asks for another, since
/// one more would read the same flags and find the same empty screens.
struct MainPasses {
    bool rerun = false;
    std::vector<int> empty_screens;  ///< screen ids without an eligible entry
    MainChoice choice;               ///< set when no re-run is due
};
MainPasses main_passes(const std::vector<SlotEntry>& entries, const MainRules& rules,
                       std::vector<bool>& skip_installed, const RotationStore& rotation);

/// A feed text parsed for one set: for the main set, the reversed feed.
struct ParsedFeed {
    std::optional<bl::JsonNode> root;
    std::string error;  ///< why there is no root
};
ParsedFeed parse_feed_for(FeedSet set, std::string_view text);

/// The rotation positions a run reads, by screen number minus 1 (screens 1 to 9).
using Positions = std::array<int, 9>;

/// One run of the main set on a parsed feed: the entries read and their
/// problems (when `report`), then the main passes; the positions it would
/// write are returned in order instead.
struct MainRun {
    std::vector<std::string> problems;
    std::vector<bool> skip_installed;  ///< the flags after the run
    MainPasses passes;
    std::vector<std::pair<int, int>> writes;  ///< (screen, position) to store, in order
};
MainRun run_main(const bl::JsonNode& root, const MainRules& rules, std::vector<bool> skip_installed,
                 const Positions& positions, bool report);

/// The main set's sequence on a parsed feed, as a fetch of the manager runs
/// it (off the frame): a run with `skip_installed` (empty on a first run)
/// and, while a run asks for one, a re-run with the flags it leaves, in the
/// place of the run that asked; each run reads the positions the runs before
/// it wrote. A first run alone reports the feed's problems. Pure, so that
/// the game, its tests and the feed fuzzer run this one sequence.
struct MainSequence {
    std::vector<MainRun> runs;  ///< in order; the last one's choice stands
};
MainSequence main_sequence(const bl::JsonNode& root, const MainRules& rules, std::vector<bool> skip_installed,
                           Positions positions);

/// One run of the backscreen set's list pass on a parsed feed, appending to
/// the lists of an earlier run.
struct BackscreenRun {
    std::vector<std::string> problems;
    std::vector<int> screens;  ///< the screen number of every entry read, for the log
    std::vector<std::string> urls;
    std::vector<std::string> image_urls;
    bool rerun = false;  ///< a re-run with the installed check skipped is due
};
BackscreenRun run_backscreen(const bl::JsonNode& root, const std::vector<std::string>& installed,
                             bool skip_installed, int limit, std::vector<std::string> urls,
                             std::vector<std::string> image_urls, bool report);

/// The backscreen set's sequence on a parsed feed, as a fetch of the
/// manager runs it: a run with `skip_installed` and, when it made the
/// installed check and lists fewer than `limit` games, a re-run with the
/// check skipped, appending to its lists (`urls` and `image_urls` start as
/// those of an earlier fetch). A run that makes the check alone reports the
/// feed's problems. The shuffle, which draws from the game's random source
/// on the frame, is the caller's (`shuffle_in_step`) once the lists are final.
struct BackscreenSequence {
    std::vector<BackscreenRun> runs;  ///< in order; the last one holds the lists
};
BackscreenSequence backscreen_sequence(const bl::JsonNode& root, const std::vector<std::string>& installed,
                                       bool skip_installed, int limit, std::vector<std::string> urls,
                                       std::vector<std::string> image_urls);

}  // namespace promo
