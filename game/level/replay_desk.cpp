/*
 * Ties each best time to the run that set it. keep_best hands a run's files to the shelf and parks
 * the time in held_ under the write's ticket. settle, called again and again, moves parked times
 * into the preference store, while best looks in both places so that a waiting time already
 * counts. take_back_records goes the other way, from the files in the folder to the store.
 */
#include "game/level/replay_desk.h"

#include <algorithm>
#include <charconv>

#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "platform/prefs/pref_store.h"

namespace game {

namespace {
constexpr std::string_view kTimeSuffix = ".best.time";
}  // namespace

// Saving and taking back both build the key here, so a run's time lands in the same place by
// either path.
std::string record_key(const ReplayCourse& course) {
    if (course.kind == ReplayCourse::Kind::File) return keys::best_course_time(course.content);
    return keys::best_time(course.kind == ReplayCourse::Kind::GT, course.level);
}

// The flush comes first so that settle finds the waiting tickets written; the lines settle returns
// are dropped here.
ReplayDesk::~ReplayDesk() {
    if (shelf_) shelf_->flush();
    settle();
}

void ReplayDesk::keep_best(const ReplayCourse& course, int ms, std::string replay, std::string ghost) {
    if (!shelf_) {
        if (prefs_) records::offer(*prefs_, record_key(course), ms);
        return;
    }
    const std::string stem = course.file_stem();
    // One ticket covers all three files. A time of 83250 ms is stored as "83250" and a newline,
    // the form take_back_records reads.
    const std::uint64_t ticket =
        shelf_->put_together({{stem + ".best.ghost", std::move(ghost)},
                              {stem + ".best.replay", std::move(replay)},
                              {stem + std::string(kTimeSuffix), std::to_string(ms) + "\n"}});
    if (prefs_) held_.push_back({record_key(course), ms, ticket});
}

std::optional<int> ReplayDesk::best(std::string_view key) const {
    std::optional<int> out = prefs_ ? records::best(*prefs_, key) : std::nullopt;
    // The smallest wins: 90000 stored with 88000 and 87500 waiting gives 87500.
    for (const Held& h : held_)
        if (h.key == key && (!out || h.ms < *out)) out = h.ms;
    return out;
}

std::vector<std::string> ReplayDesk::settle() {
    std::vector<std::string> lines;
    if (!prefs_) return lines;
    // Tried on each call until the shelf is ready, then never again.
    if (!taken_back_ && shelf_ && shelf_->ready()) {
        taken_back_ = true;
        lines = take_back_records();
    }
    if (frame_durability_ && shelf_ && !held_.empty()) shelf_->flush();
    // An entry leaves the list once offered, whether or not the offer beats the stored time.
    std::erase_if(held_, [&](const Held& h) {
        if (shelf_ && !shelf_->written(h.ticket)) return false;
        records::offer(*prefs_, h.key, h.ms);
        return true;
    });
    return lines;
}

std::vector<std::string> ReplayDesk::take_back_records() {
    std::vector<std::string> lines;
    for (const std::string& name : shelf_->names()) {
        // A name that is only the suffix is skipped too, and the size test keeps the subtraction
        // from wrapping below zero.
        if (name.size() <= kTimeSuffix.size() ||
            name.compare(name.size() - kTimeSuffix.size(), kTimeSuffix.size(), kTimeSuffix) != 0)
            continue;
        // The time of a best run kept with it: the run says what it is the time of.
        const std::string stem = name.substr(0, name.size() - kTimeSuffix.size());
        const auto time = shelf_->get(name);
        const auto run = shelf_->get(stem + ".best.replay");
        if (!time || !run) continue;
        int ms = 0;
        const std::string& t = time->bytes;
        const char* const last = t.data() + t.size();
        const auto [end, ec] = std::from_chars(t.data(), last, ms);
        // The number must fill the file, bar one final newline: "83250" passes, "83250x" does not.
        // The end + 1 test also keeps *end inside the text.
        const bool whole = end == last || (end + 1 == last && *end == '\n');
        if (ec != std::errc() || !whole || ms <= 0) continue;
        const ReplayRead r = parse_replay(run->bytes);
        // The key comes from the replay's own course, so a finished run filed under another
        // course's name is passed over.
        if (!r.replay || !r.replay->result.finished || r.replay->course.file_stem() != stem) continue;
        if (records::offer(*prefs_, record_key(r.replay->course), ms))
            lines.push_back("the best time of " + r.replay->course.describe() +
                            " is taken back from its best run");
    }
    return lines;
}

}  // namespace game
