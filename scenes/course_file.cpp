/*
 * Turns the text of a course file into a CourseData, or into one error line naming the first
 * problem, and writes a CourseData back as the same kind of text. Reading goes line by line
 * through one Reader: each line is checked for its characters, cut into words, then taken as the
 * header, a setting or a piece, and the first failure ends the run. The order is fixed: header
 * first, then mode and width (and an optional name), then pieces. The kRules table drives both
 * directions, so reader and writer agree on how many numbers a piece carries. The content hash is
 * taken over the written text, which ties it to the writer's exact output.
 */
#include "scenes/course_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/io/content_hash.h"
#include "platform/io/small_file.h"

namespace scenes {

namespace {

using K = Piece::Kind;

/// One UTF-8 character decoded from `s` at `at`: its code point, or -1 for a
/// byte that does not start a well-formed character (overlong forms,
/// surrogates and code points past U+10FFFF included). `len` is its length.
long decode_utf8(std::string_view s, std::size_t at, std::size_t& len) {
    // The caller must pass `at` inside `s`, since the first byte is read unchecked. On failure
    // `len` stays 1, so a loop that adds `len` still moves on and can resume at the next byte.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char c = b(0);
    len = 1;
    if (c < 0x80) return c;
    std::size_t n = 0;
    long cp = 0, min = 0;
    // `min` is the smallest code point that needs this many bytes. For C3 A9, cp starts at 3 and
    // becomes (3 << 6) | 0x29 = 0xE9, which passes 0x80. For C0 80 the result is 0, below 0x80, so
    // it is refused as overlong.
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07, min = 0x10000;
    else return -1;
    // A character cut off by the end of the text is refused here, before its missing bytes would
    // be read.
    if (at + n > s.size()) return -1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    len = n;
    return cp;
}

// Covers the control codes below space, DEL and the range 0x80 to 0x9F. A failed decode (-1) also
// answers true, so callers that report the two cases differently test `cp < 0` first.
bool is_control(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// `digits` is a minimum width filled with zeros: 0x1B with 4 digits gives "001B".
std::string hex(long v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lX", digits, v);
    return buf;
}

/// A number as a message shows it: short, and the same as the file wrote it
/// when it came from there.
std::string number_text(float v) {
    // Plain decimals, never an exponent, so that the reader takes them back:
    // the shortest that reads back as the same float.
    char buf[128];
    // Given no precision, to_chars picks the shortest digits that round-trip. The longest fixed
    // forms of a finite float stay well under 128 characters, so the result code is not examined.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

/// What each piece statement takes: its numbers, their names and ranges.
struct Range {
    // Goes into the error text after the statement's word, as in "slope length 300 is outside 0 to
    // 200".
    const char* what;
    float lo, hi;
    bool lo_open = false;  ///< lo itself is not allowed
    bool nonzero = false;  ///< 0 is not allowed (a turn of 0 degrees)
    bool side = false;     ///< only -1 or 1
};
// `count` says how many entries of `ranges` are in use; the others stay empty and are not looked
// at. The first range belongs to Piece::a and the second to Piece::b, the order in which the
// layout code reads them.
struct PieceRule {
    K kind;
    int count;
    std::array<Range, 2> ranges;
};
constexpr Range kPlace{"place", -1, 1};
constexpr Range kSpeed{"speed", 0, 720};
constexpr Range kSide{"side", -1, 1, false, false, true};
// Rows are found by word, so their order is free. A kind without a row could not be read at all,
// and format_course would write its word without numbers.
constexpr std::array<PieceRule, 11> kRules{{
    {K::Straight, 1, {{{"length", 0, 500, true}, {}}}},
    {K::Slope, 2, {{{"length", 0, 200, true}, {"rise", -50, 50}}}},
    {K::Turn, 2, {{{"degrees", -180, 180, false, true}, {"radius", 8, 500}}}},
    {K::Gap, 2, {{{"length", 1, 60}, {"landing height", -50, 50}}}},
    {K::Checkpoint, 0, {}},
    {K::Block, 1, {{kPlace, {}}}},
    {K::Saw, 1, {{kPlace, {}}}},
    {K::Lift, 2, {{kPlace, kSpeed}}},
    {K::Sweeper, 2, {{kSpeed, kSide}}},
    {K::Windmill, 2, {{kSpeed, kSide}}},
    {K::Pool, 2, {{kPlace, {"length", 1, 200}}}},
}};

// The returned pointer refers to the static table, so it stays valid; null means that no piece has
// this word.
const PieceRule* rule_for(std::string_view word) {
    for (const PieceRule& r : kRules)
        if (piece_word(r.kind) == word) return &r;
    return nullptr;
}

/// A line cut into words: blanks between them, `#` outside a quoted text
/// starts a comment. A quoted text ("…") is one word with its quotes.
struct Word {
    // A view into the text being read, not a copy, so it lasts only as long as that text.
    std::string_view text;
    bool quoted = false;
};

// Handles one text only: the result is moved out at the end and the line markers are not reset. It
// keeps views, so both the text and the file name must outlive it.
class Reader {
public:
    Reader(std::string_view text, std::string_view file) : text_(text), file_(file) {}

    CourseRead run() {
        // parse_course can be handed text that did not come through read_course_file, so the size
        // limit is tested here as well.
        if (text_.size() > kMaxCourseFileBytes) return fail(1, "the file is larger than 1 MiB");
        if (text_.empty()) return fail(1, "the file is empty");
        std::size_t at = 0;
        if (text_.starts_with("\xEF\xBB\xBF")) at = 3;  // a byte-order mark some editors write
        int line_no = 0;
        // A last line without '\n' is still read, because `end` falls back to the size. A closing
        // '\n' adds no extra line: for "a\n", `at` becomes 2, the size, and the loop ends with one
        // line counted.
        while (at < text_.size()) {
            std::size_t end = text_.find('\n', at);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(at, end - at);
            // Accepts Windows line ends. Only one '\r' is removed; one anywhere else in the line
            // is refused by check_text as a control character.
            if (line.ends_with('\r')) line.remove_suffix(1);
            ++line_no;
            last_line_ = line_no;
            if (!read_line(line, line_no)) return std::move(out_);
            at = end + 1;
        }
        return finish();
    }

private:
    // Returns a copy and leaves `out_` filled, because failed() drops the returned value and run()
    // later hands out `out_` itself.
    CourseRead fail(int line, const std::string& reason) {
        out_.course.reset();
        out_.error = std::string(file_) + ": line " + std::to_string(line) + ": " + reason;
        return out_;
    }
    // Lets a check report its error and return false in one expression; each caller passes the
    // false upwards until run() stops.
    bool failed(int line, const std::string& reason) {
        fail(line, reason);
        return false;
    }

    /// Checks the line's characters: well-formed UTF-8, no NUL, no control
    /// characters but the blank tab.
    bool check_text(std::string_view line, int n) {
        // Runs over the whole line before it is split, so comments must be well-formed too.
        // Columns in the messages count bytes from 1, not characters.
        for (std::size_t i = 0; i < line.size();) {
            std::size_t len = 1;
            const long cp = decode_utf8(line, i, len);
            if (cp < 0)
                return failed(n, "text that is not UTF-8 (byte 0x" +
                                     hex(static_cast<unsigned char>(line[i]), 2) + " at column " +
                                     std::to_string(i + 1) + ")");
            // Tested ahead of is_control, which would also catch 0, so that a binary file gets the
            // clearer message.
            if (cp == 0) return failed(n, "a NUL byte: this is not a text file");
            if (is_control(cp) && cp != '\t')
                return failed(
                    n, "a control character (U+" + hex(cp, 4) + ") at column " + std::to_string(i + 1));
            i += len;
        }
        return true;
    }

    // Comparing single bytes is enough even with UTF-8 text, since bytes of a multi-byte character
    // are all 0x80 or above and cannot look like a blank, '#' or a quote. `turn 90 20#hairpin`
    // gives three words: '#' ends a word without needing a blank.
    bool split(std::string_view line, int n, std::vector<Word>& words) {
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
                continue;
            }
            if (c == '#') break;
            if (c == '"') {
                // There are no escapes inside quotes: the next quote closes the text, so a name
                // cannot contain one.
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) return failed(n, "a quoted text without its closing \"");
                // The view leaves the quotes out and the flag records them, so `""` becomes an
                // empty text that still counts as a word.
                words.push_back({line.substr(i + 1, close - i - 1), true});
                i = close + 1;
                if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
                    return failed(n, "a blank is needed after the closing \"");
                continue;
            }
            std::size_t e = i;
            while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '#' && line[e] != '"')
                ++e;
            if (e < line.size() && line[e] == '"')
                return failed(n, "a blank is needed before the opening \"");
            words.push_back({line.substr(i, e - i), false});
            i = e;
        }
        return true;
    }

    /// A decimal as people write it: an optional minus, digits, an optional
    /// fraction. No exponents, no "inf" or "nan", no hexadecimal.
    bool number(const Word& w, int n, const std::string& statement, float& out) {
        // The shape is checked by hand because from_chars alone would accept exponents, "inf" and
        // "nan". ".5" and "5." pass; "-", "+5" and "1.2.3" do not.
        std::string_view t = w.text;
        bool shape = !w.quoted && !t.empty();
        std::size_t i = t.starts_with('-') ? 1 : 0;
        std::size_t digits = 0, dots = 0;
        for (std::size_t k = i; shape && k < t.size(); ++k) {
            if (t[k] >= '0' && t[k] <= '9') ++digits;
            else if (t[k] == '.' && dots == 0) ++dots;
            else shape = false;
        }
        if (!shape || digits == 0)
            return failed(n, statement + ": '" + printable(t) +
                                 "' is not a number (write decimals such as 30, -0.5 or 12.25)");
        float v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // from_chars reports too large and too small with the same code and leaves `v` untouched,
        // so the digits before the point decide. "0." with fifty zeros and a 1 has only zeros
        // there and becomes 0; a 1 followed by fifty zeros falls through to the error below. The 0
        // still has to pass in_range, which refuses it for a length.
        if (r.ec == std::errc::result_out_of_range && r.ptr == t.data() + t.size()) {
            // Out of range either way: so large it has no place in a course, or
            // so small (0.000…1) that it is 0 for every purpose.
            const std::size_t dot = t.find('.');
            const std::string_view whole =
                t.substr(i, dot == std::string_view::npos ? t.size() - i : dot - i);
            if (whole.find_first_not_of('0') == std::string_view::npos) {
                out = 0;
                return true;
            }
        }
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
            return failed(n, statement + ": " + printable(t) + " is not a finite number");
        out = v;
        return true;
    }

    // `statement` is left out of the range's name when the two are equal, so the message reads
    // "width 40 is outside 4 to 30" and not "width width 40".
    bool in_range(const Range& r, float v, const Word& w, int n, const std::string& statement) {
        const std::string head = statement + (statement == r.what ? "" : std::string(" ") + r.what) + " " +
                                 printable(w.text) + " ";
        if (r.side) {
            if (v == -1 || v == 1) return true;
            return failed(n, head + "must be -1 (left) or 1 (right)");
        }
        const std::string span = "is outside " + number_text(r.lo) + " to " + number_text(r.hi);
        if (v < r.lo || v > r.hi) return failed(n, head + span);
        // The closed test above lets `lo` itself through, so the open end needs its own: a
        // straight of length 0 is refused here.
        if (r.lo_open && v == r.lo)
            return failed(n, head + span + " (it must be more than " + number_text(r.lo) + ")");
        if (r.nonzero && v == 0) return failed(n, head + "must not be 0");
        return true;
    }

    bool numbers(const std::vector<Word>& words, int n, const std::string& statement, int count,
                 const std::array<Range, 2>& ranges, std::array<float, 2>& out) {
        // The first word is the statement itself, so `words` must not be empty; read_line returns
        // earlier for such lines.
        const int got = static_cast<int>(words.size()) - 1;
        if (got != count) {
            if (count == 0) return failed(n, statement + " takes no numbers, got " + std::to_string(got));
            return failed(n, statement + " needs " + std::to_string(count) +
                                 (count == 1 ? " number" : " numbers") + ", got " + std::to_string(got));
        }
        // Only the first `count` slots of `out` are written. The callers start from zeros, so a
        // piece with one number has b = 0.
        for (int k = 0; k < count; ++k) {
            const Word& w = words[static_cast<std::size_t>(k) + 1];
            float v = 0;
            if (!number(w, n, statement, v)) return false;
            if (!in_range(ranges[static_cast<std::size_t>(k)], v, w, n, statement)) return false;
            out[static_cast<std::size_t>(k)] = v;
        }
        return true;
    }

    bool read_line(std::string_view line, int n) {
        if (!check_text(line, n)) return false;
        std::vector<Word> words;
        if (!split(line, n, words)) return false;
        // Blank and comment-only lines are accepted anywhere, even ahead of the header.
        if (words.empty()) return true;
        const Word& head = words[0];
        const std::string word(head.text);
        if (head.quoted) return failed(n, "a statement starts with a word, not a quoted text");

        if (header_line_ == 0) {
            if (word != "brisklane-course")
                return failed(n, "not a course file (expected \"brisklane-course 1\")");
            if (words.size() != 2 || words[1].quoted)
                return failed(n,
                              "brisklane-course needs 1 number, its format version (\"brisklane-course 1\")");
            // Compared as text, so "1.0" and "01" are refused. format_course writes
            // kCourseFormatVersion, so a change of that constant needs a matching change here or
            // written courses no longer read back.
            if (words[1].text != "1")
                return failed(n, "format version " + printable(words[1].text) +
                                     " is not one this game reads (expected \"brisklane-course 1\")");
            header_line_ = n;
            return true;
        }
        if (word == "brisklane-course")
            return failed(n, "a second header (the first is on line " + std::to_string(header_line_) + ")");
        if (word == "name" || word == "mode" || word == "width") return setting(words, n, word);

        const PieceRule* rule = rule_for(word);
        if (!rule) {
            // Only A to Z are lowered, independent of locale. The hint appears only when the
            // lowered word is a known one: "Turn" suggests "turn", while "Foo" is reported as
            // unknown.
            std::string lower = word;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (lower != word && (rule_for(lower) || lower == "name" || lower == "mode" || lower == "width" ||
                                  lower == "brisklane-course"))
                return failed(n, "'" + printable(word) + "': words are lowercase (write '" + lower + "')");
            return failed(n, "unknown statement '" + printable(word) + "'");
        }
        if (mode_line_ == 0)
            return failed(n,
                          R"(no mode before the first piece (add "mode gt" or "mode mr" after the header))");
        if (width_line_ == 0)
            return failed(n, "no width before the first piece (add a road width such as \"width 12\")");
        // Tested before the piece is added, so exactly kMaxCoursePieces are accepted and the next
        // one fails.
        if (course_.pieces.size() >= static_cast<std::size_t>(kMaxCoursePieces))
            return failed(n, "more than " + std::to_string(kMaxCoursePieces) + " pieces");
        std::array<float, 2> v{};
        if (!numbers(words, n, word, rule->count, rule->ranges, v)) return false;
        // From here on setting() refuses name, mode and width, so they cannot change once pieces
        // have begun.
        if (first_piece_line_ == 0) first_piece_line_ = n;
        course_.pieces.push_back({rule->kind, v[0], v[1], n});
        return true;
    }

    bool setting(const std::vector<Word>& words, int n, const std::string& word) {
        // `seen` refers to the member that belongs to this word. It is set only at the end, once
        // the value has been accepted, and its line number then serves the message about a second
        // one.
        int& seen = word == "name" ? name_line_ : word == "mode" ? mode_line_ : width_line_;
        if (seen != 0)
            return failed(n, "a second " + word + " (the first is on line " + std::to_string(seen) + ")");
        if (first_piece_line_ != 0)
            return failed(n, word + " must come before the first piece (line " +
                                 std::to_string(first_piece_line_) + ")");
        if (word == "name") {
            if (words.size() != 2 || !words[1].quoted)
                return failed(n, "name needs its text in double quotes, e.g. name \"Canyon Run\"");
            const std::string_view t = words[1].text;
            int chars = 0;
            // Counts characters, not bytes: forty two-byte letters take 80 bytes and still fit the
            // limit of 40. A tab, which check_text lets through, is refused here.
            for (std::size_t i = 0; i < t.size();) {
                std::size_t len = 1;
                const long cp = decode_utf8(t, i, len);
                if (cp < 0 || is_control(cp)) return failed(n, "the name holds a control character");
                i += len;
                ++chars;
            }
            if (chars == 0) return failed(n, "the name is empty");
            if (chars > kMaxCourseNameChars)
                return failed(n, "the name has " + std::to_string(chars) + " characters, at most " +
                                     std::to_string(kMaxCourseNameChars));
            course_.name = std::string(t);
        } else if (word == "mode") {
            if (words.size() != 2 || words[1].quoted || (words[1].text != "gt" && words[1].text != "mr"))
                return failed(
                    n, "mode needs gt or mr" +
                           (words.size() == 2 ? ", got '" + printable(words[1].text) + "'" : std::string()));
            course_.mode = words[1].text == "gt" ? CourseMode::GT : CourseMode::MR;
        } else {
            std::array<float, 2> v{};
            if (!numbers(words, n, "width", 1, {{{"width", 4, 30}, {}}}, v)) return false;
            course_.width = v[0];
        }
        seen = n;
        return true;
    }

    // Checks what only the end of the text can show. A piece is refused before mode and width are
    // set, so those two can be missing here only when there are no pieces either.
    CourseRead finish() {
        if (header_line_ == 0) {
            // A file of blanks, line ends and byte-order-mark bytes is called empty, while one
            // holding only comments gets the message below.
            if (text_.find_first_not_of(" \t\r\n\xEF\xBB\xBF") == std::string_view::npos)
                return fail(1, "the file is empty");
            return fail(last_line_,
                        "not a course file (expected \"brisklane-course 1\"), only blank lines and comments");
        }
        if (mode_line_ == 0)
            return fail(last_line_, R"(the course has no mode (add "mode gt" or "mode mr"))");
        if (width_line_ == 0)
            return fail(last_line_, "the course has no width (add a road width such as \"width 12\")");
        if (course_.pieces.empty()) return fail(last_line_, "the course has no pieces");
        if (name_line_ == 0) course_.name = default_name();
        out_.course = std::move(course_);
        out_.error.clear();
        return std::move(out_);
    }

    /// A course without a name is called after its file (within the limits
    /// of a name).
    std::string default_name() const {
        // Takes the file name without directory or last extension: "tracks/canyon.course" gives
        // "canyon". From read_course_file the name has already been through printable().
        std::string stem = std::filesystem::path(std::string(file_)).stem().string();
        std::string out;
        int chars = 0;
        for (std::size_t i = 0; i < stem.size() && chars < kMaxCourseNameChars;) {
            std::size_t len = 1;
            const long cp = decode_utf8(stem, i, len);
            // Leaves out what a quoted name may not hold. A dropped character still counts towards
            // the limit, so the result can be shorter than 40 characters but not longer.
            if (cp >= 0 && !is_control(cp) && cp != '"') out.append(stem.substr(i, len));
            i += len;
            ++chars;
        }
        return out.empty() ? "Course" : out;
    }

    std::string_view text_;
    std::string_view file_;
    CourseRead out_;
    CourseData course_;
    // Starts at 1 so that a file holding only a byte-order mark, for which the loop does not run,
    // still reports a real line.
    int last_line_ = 1;
    // Each holds the line where the statement was first accepted; 0 means not yet, which works
    // because lines count from 1.
    int header_line_ = 0, name_line_ = 0, mode_line_ = 0, width_line_ = 0, first_piece_line_ = 0;
};

}  // namespace

std::string printable(std::string_view text, std::size_t max_chars, bool quotes) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Reached only while input remains, so a text of exactly `max_chars` characters is shown
        // whole, without the ellipsis.
        if (chars == max_chars) {
            out += "\xE2\x80\xA6";  // …
            break;
        }
        std::size_t len = 1;
        const long cp = decode_utf8(text, i, len);
        if (cp < 0) out += "\\x" + hex(static_cast<unsigned char>(text[i]), 2);
        else if (is_control(cp)) out += "\\u" + hex(cp, 4);
        else if (quotes && (cp == '\'' || cp == '"' || cp == '\\'))
            out += std::string("\\") + static_cast<char>(cp);
        else out.append(text.substr(i, len));
        i += len;
        ++chars;
    }
    return out;
}

CourseRead parse_course(std::string_view text, std::string_view file) { return Reader(text, file).run(); }

CourseRead read_course_file(const std::filesystem::path& path) {
    // The name as the player gave it, but never a terminal's control sequence.
    const std::string label = printable(path.string(), 4096, false);
    // The same limit goes to the reader of the file, so an oversized file is refused there before
    // any parsing.
    bl::SmallFile f = bl::read_small_file(path, kMaxCourseFileBytes);
    if (!f.ok()) {
        CourseRead r;
        r.error = label + ": line 1: the file " + f.error;
        return r;
    }
    return parse_course(f.bytes, label);
}

// Writes header, settings and pieces in the order that the Reader demands.
std::string format_course(const CourseData& course) {
    std::string out = "brisklane-course " + std::to_string(kCourseFormatVersion) + "\n";
    std::string name = course.name;
    // A quote would end the name early and a control character would be refused on reading, so
    // both become an apostrophe.
    for (char& c : name)
        if (c == '"' || (static_cast<unsigned char>(c) < 0x20)) c = '\'';
    // The Reader refuses an empty name, so the line is left out; read back, such a course is named
    // after its file.
    if (!name.empty()) out += "name \"" + name + "\"\n";
    out += std::string("mode ") + (course.mode == CourseMode::GT ? "gt" : "mr") + "\n";
    out += "width " + number_text(course.width) + "\n";
    for (const Piece& p : course.pieces) {
        out += piece_word(p.kind);
        const PieceRule* rule = rule_for(piece_word(p.kind));
        // The table's count decides what is written, whatever `a` and `b` hold: a turn gives "turn
        // -90 40", a checkpoint just its word.
        const int count = rule ? rule->count : 0;
        if (count >= 1) out += " " + number_text(p.a);
        if (count >= 2) out += " " + number_text(p.b);
        out += "\n";
    }
    return out;
}

// "width 12" and "width 12.0" give the same hash, as both are written back as 12. A change to how
// format_course writes anything changes the hashes, and with them the link to stored records and
// replays. A file without a name line takes its name from the file, so renaming it changes its
// hash too.
std::string course_content_hash(const CourseData& course) {
    return bl::ContentHash().bytes(format_course(course)).hex();
}

// `index` counts from 0 and the file from 1: GT with index 0 gives "gt-01.course". The number is
// padded to two digits, not cut to them, so index 99 gives "gt-100.course".
std::string shipped_course_file(CourseMode mode, int index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%02d.course", mode == CourseMode::GT ? "gt" : "mr", index + 1);
    return buf;
}

}  // namespace scenes
