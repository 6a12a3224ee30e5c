/*
 * Turns recorded runs into text and ghost tracks into a compact binary form, and reads both back,
 * answering malformed input with a message. A replay's timeline mixes counted steps with the
 * events between them: add_step() grows it, truncate() cuts it at the run's end and
 * format_replay() writes it out. parse_replay() pulls statements from a Reader: a header in free
 * order, the timeline, then one closing result whose step must match the steps counted. Floats are
 * written in hexadecimal so that a finite value comes back bit for bit. A ghost has fixed offsets
 * up to its course name, then poses, then a hash of the bytes before it.
 */
#include "game/level/replay.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/io/content_hash.h"

namespace game {

namespace {

// Compares representations, not values: 0.0 and -0.0 differ here though == calls them equal, and a
// NaN matches itself when its bits do.
bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Capitals are refused, so a hash has a single spelling and can be compared as plain text.
bool is_hex16(std::string_view s) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

/// A word from the file made safe to show in a message.
std::string shown(std::string_view w) {
    // At most 24 characters are kept, with "..." after a longer word. Control bytes, non-ASCII
    // bytes, quotes and backslashes each become '?'.
    std::string out;
    for (std::size_t i = 0; i < w.size() && out.size() < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') out += static_cast<char>(c);
        else out += '?';
    }
    if (w.size() > 24) out += "...";
    return "'" + out + "'";
}

// Pads a level number for file names: 3 gives "03", 12 stays "12".
std::string two_digits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Reads a whole word as a finite number, in decimal or in hexadecimal with 0x. The sign and the
// prefix are taken off by hand because from_chars accepts neither '+' nor "0x": "-0x1.8p+0"
// becomes "1.8p+0", reads as 1.5 and is negated. On failure `out` is left as it was.
template <class F> bool parse_exact(std::string_view w, F& out) {
    bool negative = false;
    std::string_view s = w;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    F v{};
    std::from_chars_result r{};
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        // from_chars would take a minus of its own, so a second sign such as "-0x-1" has to be
        // refused here.
        if (s.empty() || s[0] == '-' || s[0] == '+') return false;
        r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::hex);
    } else {
        if (s.empty() || s[0] == '-' || s[0] == '+') return false;
        r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    }
    // Trailing characters fail the pointer test. "inf" and "nan" do parse, so isfinite() turns
    // them away.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

// Reads a whole number in lo..hi, both ends included, and leaves `out` alone on failure. Twelve
// characters at most keep the value far inside 64 bits.
bool parse_count(std::string_view w, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (w.empty() || w.size() > 12) return false;
    std::int64_t v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Lowest byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
// get_le() reads it back.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xffu);
}
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xffu);
}
// Stores the float's bits unchanged, so -0.0 keeps its sign.
void put_f32(std::string& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

// Does no bounds test: the caller must already know that at + bytes lies within b, and bytes may
// be 8 at most. Going through unsigned char stops bytes of 0x80 and above from being sign-extended
// over the higher ones.
std::uint64_t get_le(std::string_view b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]))
             << (8 * i);
    return v;
}

// Eight characters, newline included; parse_ghost()'s fixed offsets count on that length.
constexpr std::string_view kGhostMagic = "BLGHOST\n";
constexpr std::uint32_t kGhostVersion = 1;

/// Reads the statements of a replay file, one at a time.
class Reader {
public:
    // Keeps only a view, and the words handed out are views into the same text, so the text must
    // outlive both.
    explicit Reader(std::string_view text) : text_(text) {}

    /// The words of the next statement; false at the end of the text.
    bool next(std::vector<std::string_view>& words) {
        // Loops past blank and comment-only lines, so a true return means at least one word and
        // callers may use words[0] at once.
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(pos_, end - pos_);
            // Steps over the newline. After a last line without one, this lands one past the size,
            // which ends the loop just as well.
            pos_ = end + 1;
            ++line_;
            // The limit covers the whole line, its comment included. The false returned here looks
            // like the end of the text, so callers must ask error() to tell them apart.
            if (line.size() > 256) {
                error_ = "the line is longer than 256 characters";
                return false;
            }
            // A '#' starts a comment even in the middle of a word.
            if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
            words.clear();
            std::size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
                std::size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
                if (i > start) words.push_back(line.substr(start, i - start));
            }
            if (!words.empty()) return true;
        }
        return false;
    }
    // The line last read, counted from 1, with blank and comment lines included, so messages match
    // what an editor shows.
    int line() const { return line_; }
    const std::string& error() const { return error_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
    std::string error_;
};

ReplayRead refused(int line, const std::string& why) {
    ReplayRead r;
    r.error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
    return r;
}

// The letters may come in any order but not twice: "la" is fine, "aa" is refused. The keys of `in`
// must start out false, since one already set counts as a repeat.
bool parse_keys(std::string_view w, StepInput& in) {
    if (w == "-") return true;
    if (w.size() > 4) return false;
    for (char c : w) {
        bool* key = c == 'a'   ? &in.accelerate
                    : c == 'b' ? &in.brake
                    : c == 'l' ? &in.left
                    : c == 'r' ? &in.right
                               : nullptr;
        if (!key || *key) return false;
        *key = true;
    }
    return true;
}

// Writes the letters in a fixed order, and "-" for no keys so that the word is never empty and the
// words after it keep their places.
std::string keys_text(const StepInput& in) {
    std::string k;
    if (in.accelerate) k += 'a';
    if (in.brake) k += 'b';
    if (in.left) k += 'l';
    if (in.right) k += 'r';
    return k.empty() ? "-" : k;
}

}  // namespace

// Decides whether add_step() may merge two steps, so the axes are compared by their bits: a merged
// step is later given the first one's input exactly.
bool StepInput::same(const StepInput& o) const {
    return accelerate == o.accelerate && brake == o.brake && left == o.left && right == o.right &&
           same_bits(tilt, o.tilt) && same_bits(wheel, o.wheel) && same_bits(stick, o.stick);
}

// The header line that parse_replay() reads back. Levels are held from 0 but written from 1, so GT
// index 0 gives "level gt 1".
std::string ReplayCourse::statement() const {
    switch (kind) {
        case Kind::GT: return "level gt " + std::to_string(level + 1);
        case Kind::MR: return "level mr " + std::to_string(level + 1);
        case Kind::File: return "course " + content;
    }
    return {};
}

// The two digits keep names in level order when sorted: GT index 0 gives "gt-01", index 9 "gt-10".
std::string ReplayCourse::file_stem() const {
    switch (kind) {
        case Kind::GT: return "gt-" + two_digits(level + 1);
        case Kind::MR: return "mr-" + two_digits(level + 1);
        case Kind::File: return "course-" + content;
    }
    return {};
}

std::string ReplayCourse::describe() const {
    switch (kind) {
        case Kind::GT: return "GT level " + std::to_string(level + 1);
        case Kind::MR: return "MR level " + std::to_string(level + 1);
        case Kind::File: return "the course file " + content;
    }
    return {};
}

// Only the field that the kind uses is compared, so a leftover level number on a file course makes
// no difference.
bool ReplayCourse::operator==(const ReplayCourse& o) const {
    if (kind != o.kind) return false;
    return kind == Kind::File ? content == o.content : level == o.level;
}

// Adds up the counts; controls, torque, revive and reset items take no step of their own.
std::int64_t Replay::steps() const {
    std::int64_t n = 0;
    for (const ReplayItem& it : timeline)
        if (it.kind == ReplayItem::Kind::Steps) n += it.count;
    return n;
}

// Lengthens the last item when the input is unchanged, so 300 equal steps make one item. An event
// in between starts a new item even for the same input, which keeps the event at its place between
// steps.
void Replay::add_step(const StepInput& input) {
    if (!timeline.empty()) {
        ReplayItem& last = timeline.back();
        if (last.kind == ReplayItem::Kind::Steps && last.input.same(input)) {
            ++last.count;
            return;
        }
    }
    ReplayItem it;
    it.kind = ReplayItem::Kind::Steps;
    it.count = 1;
    it.input = input;
    timeline.push_back(it);
}

// Keeps the first n steps and the events before the last of them. With 5 steps, a revive and 10
// steps, truncate(8) keeps the 5, the revive and 3 of the 10. With n at or beyond the run's length
// no step is lost.
void Replay::truncate(std::int64_t n) {
    std::int64_t done = 0;
    std::size_t keep = 0;
    for (; keep < timeline.size(); ++keep) {
        ReplayItem& it = timeline[keep];
        if (it.kind != ReplayItem::Kind::Steps) continue;
        if (done + it.count > n) {
            it.count = n - done;
            // The count comes out as 0 only for n = 0; the item is then dropped rather than kept
            // empty.
            if (it.count > 0) ++keep;
            break;
        }
        done += it.count;
        // Stopping as soon as n is reached drops the events that follow: in the example above,
        // truncate(5) loses the revive.
        if (done == n) {
            ++keep;
            break;
        }
    }
    // Whatever came after the n-th step happened after the run's end.
    if (keep < timeline.size()) timeline.resize(keep);
}

namespace {
// Writes a float without rounding: 1.5 becomes "0x1.8p+0". to_chars leaves out the 0x, so the sign
// is taken off first to stand before the prefix; signbit also sees the sign of -0.0.
template <class F> std::string hex_text(F v) {
    char buf[64];
    const bool negative = std::signbit(v);
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::hex);
    return std::string(negative ? "-0x" : "0x") + std::string(buf, r.ptr);
}
std::string exact(float v) { return hex_text(v); }
}  // namespace

std::string exact_float(double v) { return hex_text(v); }

namespace {
// The shortest decimal that reads back as the same float, used for the closing comment line.
std::string decimal(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

// Writes what parse_replay() accepts, provided the fields are within its limits; nothing is
// validated here. The layout, for one, must be 16 lowercase hexadecimal digits.
std::string format_replay(const Replay& r) {
    std::string out = "brisklane-replay " + std::to_string(kReplayFormatVersion) + "\n";
    // The statement needs exactly one word, so an empty name would make a file that cannot be read
    // back.
    out += "game " + (r.game.empty() ? std::string("unknown") : r.game) + "\n";
    out += r.course.statement() + "\n";
    out += "car " + std::to_string(r.car) + "\n";
    out += "controls " + std::to_string(r.controls) + "\n";
    out += "layout " + r.layout + "\n";
    out += "frame " + exact_float(r.frame) + "\n";
    out += "torque " + exact(r.torque) + "\n";
    out += "steps\n";
    for (const ReplayItem& it : r.timeline) {
        switch (it.kind) {
            case ReplayItem::Kind::Steps:
                // 120 steps with accelerate and left held come out as "120 al", and a tilt of 0.5
                // adds " tilt 0x1p-1".
                out += std::to_string(it.count) + " " + keys_text(it.input);
                // The bits are tested instead of the value, so an axis at -0.0, which equals zero,
                // is still written and not lost.
                if (std::bit_cast<std::uint32_t>(it.input.tilt) != 0) out += " tilt " + exact(it.input.tilt);
                if (std::bit_cast<std::uint32_t>(it.input.wheel) != 0)
                    out += " wheel " + exact(it.input.wheel);
                if (std::bit_cast<std::uint32_t>(it.input.stick) != 0)
                    out += " stick " + exact(it.input.stick);
                out += "\n";
                break;
            case ReplayItem::Kind::Controls: out += "controls " + std::to_string(it.controls) + "\n"; break;
            case ReplayItem::Kind::Torque: out += "torque " + exact(it.torque) + "\n"; break;
            case ReplayItem::Kind::Revive: out += "revive\n"; break;
            case ReplayItem::Kind::Reset: out += "reset\n"; break;
        }
    }
    const ReplayResult& res = r.result;
    out += "result " + std::string(res.finished ? "finished " : "unfinished ") + std::to_string(res.step);
    out += " pos " + exact(res.position.x) + " " + exact(res.position.y) + " " + exact(res.position.z);
    out += " rot " + exact(res.rotation.x) + " " + exact(res.rotation.y) + " " + exact(res.rotation.z) + " " +
           exact(res.rotation.w) + "\n";
    // For people: the same in decimals.
    char seconds[32];
    // Sixty steps to the second: step 90 shows as 1.50.
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(res.step) / 60.0);
    // The '#' makes the Reader skip this line; any real statement after the result would be
    // refused.
    out += "# " + std::string(res.finished ? "finished" : "ended") + " after " + seconds + " s at (" +
           decimal(res.position.x) + ", " + decimal(res.position.y) + ", " + decimal(res.position.z) + ")\n";
    return out;
}

// Reads the whole file or refuses it at the first fault, with the line number where there is one.
// The replay is handed over only at the very end, so a refused file never yields a partial one.
ReplayRead parse_replay(std::string_view text) {
    if (text.size() > kMaxReplayBytes)
        return refused(0, "larger than " + std::to_string(kMaxReplayBytes / (1024 * 1024)) + " MiB");
    if (text.find('\0') != std::string_view::npos) return refused(0, "not a text file");
    if (text.empty()) return refused(0, "empty");
    Reader rd(text);
    std::vector<std::string_view> w;
    // next() returns false both at the end of the text and for an overlong line; the Reader's own
    // error goes first, as it names the real cause.
    auto read_error = [&](const char* what) {
        if (!rd.error().empty()) return refused(rd.line(), rd.error());
        return refused(0, std::string("the file ends ") + what + " (is it cut short?)");
    };

    if (!rd.next(w)) return read_error("before its first line");
    if (w[0] != "brisklane-replay" || w.size() != 2)
        return refused(rd.line(), "not a replay file (expected \"brisklane-replay " +
                                      std::to_string(kReplayFormatVersion) + "\")");
    std::int64_t version = 0;
    if (!parse_count(w[1], 0, 1000000, version))
        return refused(rd.line(), "the format version " + shown(w[1]) + " is not a whole number");
    // Settled before any other statement is read, so a file of another format gets this message
    // and not one about an unknown statement.
    if (version != kReplayFormatVersion)
        return refused(rd.line(), "a replay of format version " + std::to_string(version) +
                                      "; this game reads version " + std::to_string(kReplayFormatVersion));

    Replay r;
    // The order must match kNames below, which is indexed by the same values.
    enum Seen { kGame, kCourse, kCar, kControls, kLayout, kFrame, kTorque, kCount };
    bool seen[kCount] = {};
    // Marks a statement as seen and returns an empty string the first time, or the complaint on a
    // repeat.
    auto once = [&](Seen s, std::string_view word) -> std::string {
        if (seen[s]) return std::string(word) + " is given twice";
        seen[s] = true;
        return {};
    };
    // The header, up to "steps".
    while (true) {
        if (!rd.next(w)) return read_error("in its header");
        const std::string_view head = w[0];
        const int n = rd.line();
        // Cannot wrap around, since next() never returns true without a word.
        const std::size_t args = w.size() - 1;
        if (head == "steps") {
            if (args != 0) return refused(n, "steps takes nothing after it");
            break;
        }
        std::string twice;
        if (head == "game") {
            if (!(twice = once(kGame, head)).empty()) return refused(n, twice);
            if (args != 1 || w[1].size() > 32) return refused(n, "game needs the version that recorded it");
            r.game = std::string(w[1]);
            for (char c : r.game)
                if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
                    return refused(n, "game needs the version that recorded it");
        } else if (head == "level" || head == "course") {
            // Both words share one slot, so a header with a level and a course is refused as a
            // repeat.
            if (!(twice = once(kCourse, "the level")).empty()) return refused(n, twice);
            if (head == "course") {
                if (args != 1 || !is_hex16(w[1]))
                    return refused(n, "course needs the course's content hash (16 hexadecimal digits)");
                r.course.kind = ReplayCourse::Kind::File;
                r.course.content = std::string(w[1]);
            } else {
                if (args != 2 || (w[1] != "gt" && w[1] != "mr"))
                    return refused(n, "level needs a mode (gt or mr) and a level number");
                std::int64_t level = 0;
                if (!parse_count(w[2], 1, kReplayLevelsPerMode, level))
                    return refused(n, "there is no level " + shown(w[2]) + " (levels are 1 to " +
                                          std::to_string(kReplayLevelsPerMode) + ")");
                r.course.kind = w[1] == "gt" ? ReplayCourse::Kind::GT : ReplayCourse::Kind::MR;
                // Back to counting from 0: "level gt 1" is index 0.
                r.course.level = static_cast<int>(level - 1);
            }
        } else if (head == "car") {
            if (!(twice = once(kCar, head)).empty()) return refused(n, twice);
            std::int64_t car = 0;
            if (args != 1 || !parse_count(w[1], 0, kReplayCars - 1, car))
                return refused(n, "car needs a car index, 0 to " + std::to_string(kReplayCars - 1));
            r.car = static_cast<int>(car);
        } else if (head == "controls") {
            if (!(twice = once(kControls, head)).empty()) return refused(n, twice);
            std::int64_t c = 0;
            if (args != 1 || !parse_count(w[1], 0, 2, c))
                return refused(n, "controls needs 0 (buttons), 1 (tilt) or 2 (wheel)");
            r.controls = static_cast<int>(c);
        } else if (head == "layout") {
            if (!(twice = once(kLayout, head)).empty()) return refused(n, twice);
            if (args != 1 || !is_hex16(w[1]))
                return refused(n, "layout needs the laid-out course's hash (16 hexadecimal digits)");
            r.layout = std::string(w[1]);
        } else if (head == "frame") {
            if (!(twice = once(kFrame, head)).empty()) return refused(n, twice);
            double f = 0;
            if (args != 1 || !parse_exact(w[1], f) || !(f > 0 && f <= 0.1))
                return refused(n, "frame needs the seconds of a frame, more than 0 and at most 0.1");
            r.frame = f;
        } else if (head == "torque") {
            if (!(twice = once(kTorque, head)).empty()) return refused(n, twice);
            float t = 0;
            if (args != 1 || !parse_exact(w[1], t) || !(t >= 0 && t <= 1e6f))
                return refused(n, "torque needs the engine torque, 0 to 1000000");
            r.torque = t;
        } else {
            return refused(n, "unknown statement " + shown(head) + " in the header");
        }
    }
    static const char* kNames[kCount] = {"game", "level", "car", "controls", "layout", "frame", "torque"};
    // All seven statements are required, in whatever order. The line reported is that of "steps",
    // where the header ended.
    for (int s = 0; s < kCount; ++s)
        if (!seen[s]) return refused(rd.line(), std::string("the header has no ") + kNames[s] + " line");

    // The timeline, up to the result.
    std::int64_t steps = 0;
    bool have_result = false;
    while (rd.next(w)) {
        const std::string_view head = w[0];
        const int n = rd.line();
        const std::size_t args = w.size() - 1;
        // Tested before anything else, so a second result is refused too.
        if (have_result) return refused(n, "nothing may follow the result");
        ReplayItem it;
        if (head == "result") {
            ReplayResult& res = r.result;
            // Twelve words in all: "pos" is word 3 with its numbers in 4 to 6, "rot" is word 7
            // with its numbers in 8 to 11.
            if (args != 11 || (w[1] != "finished" && w[1] != "unfinished") || w[3] != "pos" || w[7] != "rot")
                return refused(n, "result needs finished or unfinished, a step, pos X Y Z and rot X Y Z W");
            res.finished = w[1] == "finished";
            if (!parse_count(w[2], 0, kMaxReplaySteps, res.step))
                return refused(n, "the result's step " + shown(w[2]) + " is not a step of the run");
            float* v[7] = {&res.position.x, &res.position.y, &res.position.z, &res.rotation.x,
                           &res.rotation.y, &res.rotation.z, &res.rotation.w};
            for (int k = 0; k < 7; ++k) {
                // Skips the word "rot": k = 2 takes word 6, k = 3 takes word 8.
                const std::string_view word = w[static_cast<std::size_t>(k < 3 ? 4 + k : 5 + k)];
                if (!parse_exact(word, *v[k]))
                    return refused(n, "the result's pose has a bad number " + shown(word));
            }
            // Ties the result to the timeline: if a line of steps was removed or a count altered,
            // the totals no longer agree.
            if (res.step != steps)
                return refused(n, "the result names step " + std::to_string(res.step) +
                                      " but the steps cover " + std::to_string(steps));
            if (res.finished && res.step == 0) return refused(n, "a run finished at step 0");
            have_result = true;
            // The result lives in r.result and must not reach the push_back below.
            continue;
        }
        // The same words as in the header, but here they are changes at this point of the run, may
        // repeat, and leave the header's starting values alone.
        if (head == "controls") {
            std::int64_t c = 0;
            if (args != 1 || !parse_count(w[1], 0, 2, c))
                return refused(n, "controls needs 0 (buttons), 1 (tilt) or 2 (wheel)");
            it.kind = ReplayItem::Kind::Controls;
            it.controls = static_cast<int>(c);
        } else if (head == "torque") {
            float t = 0;
            if (args != 1 || !parse_exact(w[1], t) || !(t >= 0 && t <= 1e6f))
                return refused(n, "torque needs the engine torque, 0 to 1000000");
            it.kind = ReplayItem::Kind::Torque;
            it.torque = t;
        } else if (head == "revive" || head == "reset") {
            if (args != 0) return refused(n, std::string(head) + " takes nothing after it");
            it.kind = head == "revive" ? ReplayItem::Kind::Revive : ReplayItem::Kind::Reset;
        } else if (!head.empty() && head[0] >= '0' && head[0] <= '9') {
            it.kind = ReplayItem::Kind::Steps;
            if (!parse_count(head, 1, kMaxReplaySteps, it.count))
                return refused(
                    n, "the count " + shown(head) + " is not 1 to " + std::to_string(kMaxReplaySteps));
            if (args < 1 || !parse_keys(w[1], it.input))
                return refused(n, "a count of steps needs its keys: '-' or some of a, b, l, r");
            // Words 0 and 1 are the count and the keys; from here on they come in pairs of a name
            // and a number.
            std::size_t k = 2;
            bool tilt = false, wheel = false, stick = false;
            while (k < w.size()) {
                const std::string_view what = w[k];
                float* target = nullptr;
                // The flag is set along with the target, so naming an axis a second time reaches
                // the refusal.
                if (what == "tilt" && !tilt) target = &it.input.tilt, tilt = true;
                else if (what == "wheel" && !wheel) target = &it.input.wheel, wheel = true;
                else if (what == "stick" && !stick) target = &it.input.stick, stick = true;
                else return refused(n, "unknown or repeated word " + shown(what) + " after the keys");
                if (k + 1 >= w.size() || !parse_exact(w[k + 1], *target) || !(*target >= -1 && *target <= 1))
                    return refused(n, std::string(what) + " needs a number from -1 to 1");
                k += 2;
            }
            // Tested before adding, so `steps` never passes the limit however many lines the file
            // has.
            if (steps + it.count > kMaxReplaySteps)
                return refused(n, "the run is longer than " + std::to_string(kMaxReplaySteps) + " steps");
            steps += it.count;
        } else {
            return refused(n, "unknown statement " + shown(head));
        }
        // Events add no steps, so the limit above does not bound them; this one keeps the list
        // itself from growing without end.
        if (r.timeline.size() >= static_cast<std::size_t>(2 * kMaxReplaySteps))
            return refused(n, "too many statements");
        r.timeline.push_back(it);
    }
    // The loop also ends on an overlong line, which must be reported before the missing result it
    // would otherwise look like.
    if (!rd.error().empty()) return refused(rd.line(), rd.error());
    if (!have_result) return refused(0, "the file ends before its result (is it cut short?)");
    ReplayRead out;
    out.replay = std::move(r);
    return out;
}

// Writes magic, format version, replay hash, car, layout, course, poses and a closing hash, with
// no padding. parse_ghost() reads them at the same offsets, so a change to the order or a size
// here needs the same change there and a new kGhostVersion.
std::string format_ghost(const GhostTrack& track) {
    std::string out(kGhostMagic);
    put_u32(out, kGhostVersion);
    put_u64(out, track.replay_hash);
    put_u32(out, static_cast<std::uint32_t>(track.car));
    // Cut or filled up with '0' to exactly 16 characters, because the fields after it sit at fixed
    // offsets.
    const std::string layout =
        track.layout.substr(0, 16) + std::string(16 - std::min<std::size_t>(16, track.layout.size()), '0');
    out += layout;
    // At most 64 characters, so the length fits in the single byte before the text.
    const std::string course = track.course.substr(0, 64);
    out += static_cast<char>(course.size());
    out += course;
    put_u32(out, static_cast<std::uint32_t>(track.poses.size()));
    // A pose is 7 floats of 4 bytes, 28 in all; the last 8 bytes are the hash.
    out.reserve(out.size() + track.poses.size() * 28 + 8);
    for (const GhostTrack::Pose& p : track.poses) {
        for (float v : {p.position.x, p.position.y, p.position.z}) put_f32(out, v);
        for (float v : {p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w}) put_f32(out, v);
    }
    // Must come last: it covers every byte written so far, and the argument is worked out before
    // put_u64() appends to `out`.
    put_u64(out, bl::ContentHash().bytes(out).value());
    return out;
}

// Returns the track, or nothing with the reason in `error`, which is left untouched on success.
// The tests go from size to magic, version and hash before any field is used.
std::optional<GhostTrack> parse_ghost(std::string_view b, std::string& error) {
    auto fail = [&error](const char* why) {
        error = why;
        return std::nullopt;
    };
    // magic, version, replay hash, car, layout, course length
    constexpr std::size_t kFixed = 8 + 4 + 8 + 4 + 16 + 1;
    // The least size with an empty course and no poses, 41 + 4 + 8 = 53 bytes; it puts the
    // fixed-offset reads below within range.
    if (b.size() < kFixed + 4 + 8 || b.substr(0, kGhostMagic.size()) != kGhostMagic)
        return fail("not a ghost file");
    // Comes before the hash, so a file of another version is named as such even if it closes
    // differently.
    if (get_le(b, 8, 4) != kGhostVersion) return fail("a ghost file of another version");
    const std::size_t body = b.size() - 8;
    if (bl::ContentHash().bytes(b.substr(0, body)).value() != get_le(b, body, 8))
        return fail("a damaged ghost file");
    GhostTrack t;
    // Offsets follow from the sizes in kFixed: version at 8, replay hash at 12, car at 20, layout
    // at 24, course length at 40, course at 41.
    t.replay_hash = get_le(b, 12, 8);
    const std::uint64_t car = get_le(b, 20, 4);
    // The value is unsigned here, so a negative car written by format_ghost() arrives as a huge
    // number and is refused.
    if (car >= static_cast<std::uint64_t>(kReplayCars)) return fail("a ghost file of an unknown car");
    t.car = static_cast<int>(car);
    t.layout = std::string(b.substr(24, 16));
    const std::size_t course_len = static_cast<unsigned char>(b[40]);
    std::size_t at = kFixed + course_len;
    // The first size test assumed an empty course; now that its length is known, the pose count
    // and the hash must still fit after it.
    if (b.size() < at + 4 + 8) return fail("a ghost file of the wrong length");
    t.course = std::string(b.substr(kFixed, course_len));
    const std::uint64_t count = get_le(b, at, 4);
    at += 4;
    // The size must match exactly: a 5-character course and 2 poses need 41 + 5 + 4 + 56 + 8 = 114
    // bytes. This stands before the resize, so a false count cannot ask for a huge allocation, and
    // the reads below need no tests of their own.
    if (count == 0 || count > static_cast<std::uint64_t>(kMaxReplaySteps) + 64 ||
        b.size() != at + count * 28 + 8)
        return fail("a ghost file of the wrong length");
    t.poses.resize(static_cast<std::size_t>(count));
    // Reads one float and moves `at` on, so the calls must follow the order in which
    // format_ghost() wrote the values.
    auto f = [&]() {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(get_le(b, at, 4)));
        at += 4;
        return v;
    };
    for (GhostTrack::Pose& p : t.poses) {
        float* v[7] = {&p.position.x, &p.position.y, &p.position.z, &p.rotation.x,
                       &p.rotation.y, &p.rotation.z, &p.rotation.w};
        for (float* x : v) {
            *x = f();
            // A matching hash only shows that the bytes are as written; format_ghost() stores
            // whatever floats it is given, infinities and NaN included.
            if (!std::isfinite(*x)) return fail("a ghost file with a pose that is not a number");
        }
    }
    return t;
}

}  // namespace game
