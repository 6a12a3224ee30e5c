/*
 * Runs text scenarios against a headless app: sim_main reads the options and opens the script,
 * then Console::run takes it line by line, splits a line with tokenize and hands it to run_line.
 * That either handles expect, await or a pref write itself or finds a registered command, query or
 * listing in the shared table. Checks read values back through query_value, and await advances
 * frames through run_frames while it waits. A failed check only sets failed_ and the scenario goes
 * on, while a LineError shuts a started app down and ends the run. Exit codes are 0 for passed, 1
 * for failed checks or a failed start, 2 for bad arguments, lines or reads.
 */
#include "app/sim/console.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>

#include "app/core/printable.h"

namespace sim {

// Splits a line into words at blanks, tabs and carriage returns, so CRLF scripts read the same. A
// quote or # counts only at the start of a word: a#b is one word, and "a"b gives two, the quoted a
// and a plain b.
std::vector<Tok> tokenize(std::string_view line) {
    std::vector<Tok> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '#') break;  // a comment runs to the end of the line
        Tok t;
        // begin and end are offsets into the line, quotes included, so callers can cut out the
        // original spelling; text holds the word without its quotes and escapes.
        t.begin = i;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            // A closed flag is needed because reaching the end of the line looks the same whether
            // or not the last character was the closing quote.
            if (!closed) throw LineError("unterminated quoted word");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    return out;
}

// The streams are held by reference and must outlive the console. The add_ calls fill one table in
// this order, and a later entry of the same name replaces an earlier one.
Console::Console(app::AppOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
    app_ = std::make_unique<app::App>(options_);
    app_->engine().log().set_echo(false);
    add_builtins();
    add_level_commands(*this);
    add_ads_commands(*this);
    add_promo_commands(*this);
    add_driving_commands(*this);
    add_replay_commands(*this);
}

Console::~Console() = default;

// `setup` becomes the entry's before_start flag: without it, run_line refuses the command until
// the app has started. Commands, queries and listings share their names, so registering a name as
// one kind replaces it as another.
void Console::add_command(std::string name, CommandFn fn, bool setup) {
    Entry e{Entry::Kind::Command, std::move(fn), {}, {}, setup};
    entries_[std::move(name)] = std::move(e);
}
void Console::add_query(std::string name, QueryFn fn, bool before_start) {
    Entry e{Entry::Kind::Query, {}, std::move(fn), {}, before_start};
    entries_[std::move(name)] = std::move(e);
}
void Console::add_listing(std::string name, ListingFn fn, bool before_start) {
    Entry e{Entry::Kind::Listing, {}, {}, std::move(fn), before_start};
    entries_[std::move(name)] = std::move(e);
}

// Tries the first two words as one name before the first word alone, so an entry "a b" wins over
// "a" with the argument b. `used` tells the caller how many words the name took and is set only
// when an entry is found. Quoted words never form a name.
const Console::Entry* Console::lookup(const Args& words, std::size_t& used) const {
    if (words.empty() || words[0].quoted) return nullptr;
    if (words.size() >= 2 && !words[1].quoted) {
        auto it = entries_.find(words[0].text + " " + words[1].text);
        if (it != entries_.end()) {
            used = 2;
            return &it->second;
        }
    }
    auto it = entries_.find(words[0].text);
    if (it == entries_.end()) return nullptr;
    used = 1;
    return &it->second;
}

int Console::run(std::istream& in, std::string_view source) {
    std::string line;
    // Cleared before a read, so that after a failed one errno holds that read's error and not a
    // leftover from earlier work.
    errno = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the number in a message matches the one in an
        // editor.
        ++line_no_;
        try {
            auto words = tokenize(line);
            if (!words.empty()) run_line(line, words);
        } catch (const LineError& e) {
            // Pushes out the results of earlier lines first, so that they come before the error
            // when both streams go to the same place.
            out_.flush();
            // The reason may quote any word of the line: one printable line.
            err_ << "line " << line_no_ << ": " << app::printable(e.what()) << std::endl;
            if (app_->started()) app_->shutdown();
            return 2;
        }
        out_.flush();
        errno = 0;
    }
    // A read that fails is no end of the scenario (a directory, a device).
    const int read_error = in.bad() ? errno : 0;
    // The read's errno has been copied by now, since shutting down may overwrite it.
    if (app_->started()) app_->shutdown();
    if (in.bad()) {
        out_.flush();
        err_ << "brisklane: cannot read " << app::printable(source) << ": "
             << (read_error ? std::strerror(read_error) : "read error") << std::endl;
        return 2;
    }
    return failed_ ? 1 : 0;
}

// expect, await and the three-word pref are matched before the table, so a registered entry cannot
// take their place. A quoted first word matches none of them and ends as an unknown command.
void Console::run_line(const std::string& line, const Args& words) {
    const std::string& head = words[0].text;
    if (!words[0].quoted && head == "expect") return expect(line, words);
    if (!words[0].quoted && head == "await") {
        if (!app_->started()) fail("await needs a started app");
        return await(line, words);
    }
    // `pref KEY VALUE` writes; `pref KEY` is the query.
    if (!words[0].quoted && head == "pref" && words.size() == 3) {
        const Tok& v = words[2];
        // The quotes choose the type: `pref KEY "5"` stores a string, `pref KEY 5` an integer, and
        // an unquoted word that is no integer is an error.
        if (v.quoted) app_->prefs().set_string(words[1].text, v.text);
        else app_->prefs().set_int(words[1].text, static_cast<int>(parse_long(v)));
        return;
    }
    std::size_t used = 0;
    const Entry* e = lookup(words, used);
    if (!e) fail("unknown command '" + head + "'");
    if (!e->before_start && !app_->started()) fail("'" + head + "' needs a started app (use start first)");
    Args args(words.begin() + static_cast<long>(used), words.end());
    switch (e->kind) {
        case Entry::Kind::Command: e->command(*this, args); break;
        case Entry::Kind::Listing: e->listing(*this, args); break;
        case Entry::Kind::Query: {
            // Evaluated before anything is printed, so a query that fails leaves no half-written
            // line.
            std::string value = e->query(*this, args);
            // Echoes the query as it was typed, inner spacing and quotes included, but without a
            // trailing comment.
            std::string q = line.substr(words.front().begin, words.back().end - words.front().begin);
            out_ << q << " = " << value << "\n";
            break;
        }
    }
}

// Evaluates the words from `from` up to, not including, `to` as one query. It repeats run_line's
// started check because expect and await reach queries without going through the table lookup
// there. Commands and listings are refused, as they return no value to compare.
std::string Console::query_value(const std::string& line, const Args& words, std::size_t from,
                                 std::size_t to) {
    Args q(words.begin() + static_cast<long>(from), words.begin() + static_cast<long>(to));
    if (q.empty()) fail("missing query");
    std::size_t used = 0;
    const Entry* e = lookup(q, used);
    if (!e || e->kind != Entry::Kind::Query) fail("'" + q[0].text + "' is not a query");
    if (!e->before_start && !app_->started())
        fail("'" + q[0].text + "' needs a started app (use start first)");
    (void)line;
    return e->query(*this, Args(q.begin() + static_cast<long>(used), q.end()));
}

// Marks the run as failed without stopping it, so later lines still run and report, and run
// returns 1 at the end.
void Console::report_fail(const std::string& query, const std::string& actual, const std::string& expected) {
    failed_ = true;
    out_ << "FAIL line " << line_no_ << ": " << query << " = " << actual << ", expected " << expected << "\n";
}

namespace {
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}
bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l == text) return true;
    return false;
}
// Returns w.size() when the word is absent, so the smallest of several results is the leftmost
// match and a missing word never wins. Quoted words are skipped: in `expect Q == "~"` only == is
// an operator.
std::size_t find_word(const Console::Args& w, std::string_view word, std::size_t from) {
    for (std::size_t i = from; i < w.size(); ++i)
        if (!w[i].quoted && w[i].text == word) return i;
    return w.size();
}
}  // namespace

void Console::expect(const std::string& line, const Args& w) {
    if (w.size() < 2) fail("expect needs a query");
    // expect log|sounds|opened HAS "TEXT": a line of that listing since its
    // last drain equals TEXT (without its "log: " prefix); the lines stay.
    if (!w[1].quoted && w.size() >= 4 && w[2].text == "HAS" &&
        (w[1].text == "log" || w[1].text == "sounds" || w[1].text == "opened")) {
        if (!app_->started()) fail("'" + w[1].text + "' needs a started app (use start first)");
        // The lines are copied out for the comparison. A started sound is written as its source, a
        // blank and its clip, and must be matched in that form.
        std::vector<std::string> lines;
        if (w[1].text == "log") lines = engine().log().lines();
        else if (w[1].text == "opened") lines = engine().opened();
        else
            for (auto& s : engine().audio().started) lines.push_back(s.source + " " + s.clip);
        // The whole line must equal the text; a part of it is no match.
        if (has_line(lines, w[3].text)) {
            out_ << "ok\n";
            return;
        }
        failed_ = true;
        out_ << "FAIL line " << line_no_ << ": " << w[1].text << " has no line " << quote(w[3].text) << "\n";
        return;
    }
    std::size_t eq = find_word(w, "==", 1);
    std::size_t approx = find_word(w, "~", 1);
    std::size_t same = find_word(w, "same", 1);
    // The leftmost operator splits the line, so a later ==, ~ or same belongs to the expected
    // side.
    std::size_t op = std::min({eq, approx, same});
    if (op >= w.size()) fail("expect needs ==, ~ or same");
    std::string qtext = line.substr(w[1].begin, w[op - 1].end - w[1].begin);
    if (op == 1) fail("expect needs a query");
    std::string actual = query_value(line, w, 1, op);
    if (op == eq) {
        // The rest of the line after "== ", trailing comment and blanks left out.
        std::string rest =
            op + 1 < w.size() ? line.substr(w[op + 1].begin, w.back().end - w[op + 1].begin) : "";
        rest = trim(rest);
        // Compared as text: 1 and 1.0 differ, and quotes typed in the script count as part of the
        // expected value. With nothing after == the value must be empty.
        if (actual == rest) out_ << "ok\n";
        else report_fail(qtext, actual, rest);
    } else if (op == approx) {
        if (op + 2 >= w.size()) fail("expect ~ needs a number and a tolerance");
        double want = parse_double(w[op + 1]);
        double tol = parse_double(w[op + 2]);
        double got = 0;
        auto [p, ec] = std::from_chars(actual.data(), actual.data() + actual.size(), got);
        // The whole value must be a number, and the tolerance is inclusive: 10.5 passes `~ 10
        // 0.5`. A value that is no number fails the check rather than ending the scenario.
        if (ec == std::errc() && p == actual.data() + actual.size() && std::fabs(got - want) <= tol) {
            out_ << "ok\n";
        } else {
            report_fail(qtext, actual, "~ " + w[op + 1].text + " " + w[op + 2].text);
        }
    } else {
        // The words after `same` are a second query, evaluated after the first; the two results
        // are compared as text.
        std::string other = query_value(line, w, op + 1, w.size());
        if (actual == other) out_ << "ok\n";
        else report_fail(qtext, actual, other);
    }
}

// Runs frames until `holds` is true and returns how many it took, or -1 on a time-out. The
// condition is tested before the first frame and before the clock, so one that already holds gives
// 0 even with a limit of 0, and one met by the last frame counts even if time has just run out.
long Console::frames_until(double limit, const std::function<bool()>& holds) {
    if (limit > max_seconds) fail("a time-out longer than a day");
    // The limit is real time, not simulated time, so how many frames fit into it depends on the
    // machine's speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    long frames = 0;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        run_frames(1);
        ++frames;
    }
    return frames;
}

void Console::await(const std::string& line, const Args& w) {
    long frames = 0;
    // await log HAS "TEXT" [SECONDS]: frames run until a log line since the
    // last `log` equals TEXT. What the background writer reports comes in
    // its own time, as downloads do, so a scenario waits for it.
    if (w.size() >= 4 && !w[1].quoted && w[1].text == "log" && !w[2].quoted && w[2].text == "HAS") {
        // The log is fetched anew on each test, as frames may add lines. Ten seconds is the limit
        // when none is given.
        frames = frames_until(w.size() > 4 ? parse_double(w[4]) : 10,
                              [&] { return has_line(engine().log().lines(), w[3].text); });
        if (frames < 0) {
            failed_ = true;
            out_ << "FAIL line " << line_no_ << ": log has no line " << quote(w[3].text) << "\n";
            return;
        }
    } else if (std::size_t approx = find_word(w, "~", 1); approx < find_word(w, "==", 1)) {
        // await QUERY ~ NUMBER TOLERANCE [SECONDS]: a number coming within reach (a speed).
        if (approx == 1 || approx + 2 >= w.size()) fail("await needs QUERY ~ NUMBER TOLERANCE");
        std::string qtext = line.substr(w[1].begin, w[approx - 1].end - w[1].begin);
        const double want = parse_double(w[approx + 1]);
        const double tol = parse_double(w[approx + 2]);
        // Declared outside the lambda so that the last value seen is still there for the failure
        // message.
        std::string actual;
        frames = frames_until(approx + 3 < w.size() ? parse_double(w[approx + 3]) : 10, [&] {
            actual = query_value(line, w, 1, approx);
            double got = 0;
            auto [p, ec] = std::from_chars(actual.data(), actual.data() + actual.size(), got);
            return ec == std::errc() && p == actual.data() + actual.size() && std::fabs(got - want) <= tol;
        });
        if (frames < 0) {
            report_fail(qtext, actual, "~ " + w[approx + 1].text + " " + w[approx + 2].text);
            return;
        }
    } else {
        std::size_t eq = find_word(w, "==", 1);
        if (eq >= w.size() || eq == 1 || eq + 1 >= w.size()) fail("await needs QUERY == VALUE");
        std::string qtext = line.substr(w[1].begin, w[eq - 1].end - w[1].begin);
        // Only one word is the expected value here, unlike in expect, because the next one is the
        // time-out. A quoted word gets its quotes back, so that it is compared in quoted form as
        // in expect.
        std::string want = w[eq + 1].quoted ? quote(w[eq + 1].text) : w[eq + 1].text;
        std::string actual;
        frames = frames_until(eq + 2 < w.size() ? parse_double(w[eq + 2]) : 10, [&] {
            actual = query_value(line, w, 1, eq);
            return actual == want;
        });
        if (frames < 0) {
            report_fail(qtext, actual, want);
            return;
        }
    }
    out_ << "ok after " << frames << " frames\n";
}

// Relative paths start at the script's folder, so a scenario works from whatever directory it is
// run. With no base folder, as for standard input, the path stays relative to the working
// directory.
std::filesystem::path Console::resolve_path(const std::string& path) const {
    std::filesystem::path p(path);
    if (p.is_relative() && !base_.empty()) return base_ / p;
    return p;
}

// With a runner set, frames go through it instead of straight to the engine. Without one this
// hands over before touching the budget, because run_engine_frames charges it itself.
void Console::run_frames(long n) {
    if (!runner_) {
        run_engine_frames(n);
        return;
    }
    if (frame_budget_ >= 0) {
        // A negative budget means no limit. The request is charged as a whole before the first
        // frame: with 10 left, asking for 11 fails and runs none.
        if (n > frame_budget_) fail("the run's limit of frames is reached");
        frame_budget_ -= n;
    }
    for (long i = 0; i < n; ++i) runner_(dt_);
}

void Console::run_engine_frames(long n) {
    if (frame_budget_ >= 0) {
        if (n > frame_budget_) fail("the run's limit of frames is reached");
        frame_budget_ -= n;
    }
    for (long i = 0; i < n; ++i) engine().run_frame(dt_);
}

// The whole word must be the number: 12x, a quoted "12", a leading + and a value too large for
// long are all refused.
long Console::parse_long(const Tok& t) {
    long v = 0;
    auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
    if (t.quoted || ec != std::errc() || p != t.text.data() + t.text.size())
        fail("not an integer: " + t.text);
    return v;
}

double Console::parse_double(const Tok& t) {
    double v = 0;
    auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
    // from_chars also accepts inf and nan; they are refused here so that limits and tolerances
    // stay comparable.
    if (t.quoted || ec != std::errc() || p != t.text.data() + t.text.size() || !std::isfinite(v))
        fail("not a number: " + t.text);
    return v;
}

namespace {
// Deepest nesting of `[…]` lists a value may have.
constexpr std::size_t kMaxListDepth = 16;
}  // namespace

bl::Value Console::parse_list(const std::string& s) {
    // One pass with a stack of the lists still open, so the depth of a line
    // costs neither stack nor time beyond its length.
    std::vector<bl::Value::List> open;
    std::string item;
    bool in_quote = false;
    bool after_list = false;  // a nested list just closed: only "," or "]" may follow
    int parens = 0;
    // Ends the item collected so far and adds it to the innermost open list. An empty item adds
    // nothing, so [] is an empty list and a trailing comma is allowed. An unquoted item cannot
    // start with [, so parse_value does not come back into parse_list from here.
    auto end_item = [&] {
        const std::string t = trim(item);
        item.clear();
        if (t.empty()) return;
        if (after_list) fail("unexpected text after a list: " + t);
        Tok it;
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
            it.text = t.substr(1, t.size() - 2);
            it.quoted = true;
        } else {
            it.text = t;
        }
        open.back().push_back(parse_value(it));
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (in_quote) {
            item += c;
            if (c == '"') in_quote = false;
            continue;
        }
        // The outermost ] leaves the function, so no list is open only at the first character.
        // Past this check open.back() exists.
        if (open.empty() && c != '[') fail("unexpected text after a list: " + s.substr(i));
        if (c == '"') {
            in_quote = true;
            item += c;
        } else if (c == '(' || c == ')') {
            // Commas and brackets inside parentheses belong to the item: [(1,2),3] has two
            // elements, the pair and 3.
            parens += c == '(' ? 1 : -1;
            item += c;
        } else if (c == ',' && parens == 0) {
            end_item();
            after_list = false;
        } else if (c == '[' && parens == 0) {
            // A list must begin its item, so [1[2]] and [[1][2]] are both refused.
            if (!trim(item).empty() || after_list) fail("unexpected text before a list: " + trim(item));
            if (open.size() >= kMaxListDepth)
                fail("lists nested deeper than " + std::to_string(kMaxListDepth));
            open.emplace_back();
        } else if (c == ']' && parens == 0) {
            end_item();
            // Moved out before pop_back destroys it. In [[1],2] the first ] closes [1] and line by
            // line the outer list gains it, then 2; the last ] returns the outer list.
            bl::Value::List done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                if (i + 1 != s.size()) fail("unexpected text after a list: " + s.substr(i + 1));
                return done;
            }
            open.back().push_back(std::move(done));
            after_list = true;
        } else {
            item += c;
        }
    }
    // Reached when the text ends with a list, a quote or a parenthesis still open.
    fail("a list whose brackets do not match: " + s);
}

// Turns a word into the first type that fits, and the order matters: quoted text stays text even
// if it reads true or 5, and integers are tried before floating-point numbers, so 5 is an int and
// 5.0 a double.
bl::Value Console::parse_value(const Tok& t) {
    if (t.quoted) return t.text;
    const std::string& s = t.text;
    if (s == "true") return true;
    if (s == "false") return false;
    if (s == "none") return bl::Value{};
    {
        long v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // An integer outside 32 bits is not cut short but falls through to the next block:
        // 3000000000 becomes a double.
        if (ec == std::errc() && p == s.data() + s.size() && v >= INT32_MIN && v <= INT32_MAX)
            return static_cast<int>(v);
    }
    {
        double d = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec == std::errc() && p == s.data() + s.size() && std::isfinite(d)) return d;
    }
    // Five characters is the shortest pair, as in (1,2). For (10,-4) the comma is at 3 and the
    // size is 7, so the parts are 2 characters from 1 and 2 characters from 4.
    if (s.size() >= 5 && s.front() == '(' && s.back() == ')') {
        auto comma = s.find(',');
        if (comma != std::string::npos) {
            Tok a{s.substr(1, comma - 1)}, b{s.substr(comma + 1, s.size() - comma - 2)};
            double x = 0, y = 0;
            auto r1 = std::from_chars(a.text.data(), a.text.data() + a.text.size(), x);
            auto r2 = std::from_chars(b.text.data(), b.text.data() + b.text.size(), y);
            if (r1.ec == std::errc() && r2.ec == std::errc())
                return bl::Vec2{static_cast<float>(x), static_cast<float>(y)};
        }
    }
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') return parse_list(s);
    // What fits nothing above is kept as a bare word, a type apart from quoted text; inf and nan
    // end up here too.
    return bl::Word{s};
}

// Opens a script for run, setting `error` only on failure. Directories are tested first because
// opening one can succeed on some systems and fail only at the first read.
bool open_script(const std::filesystem::path& file, std::ifstream& in, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = "cannot read " + app::printable(file.string()) + ": " + std::strerror(EISDIR);
        return false;
    }
    // Cleared because the stream need not set errno on failure; a stale value would name the wrong
    // cause.
    errno = 0;
    in.open(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + app::printable(file.string()) + ": " +
                (errno ? std::strerror(errno) : "cannot open it");
        return false;
    }
    return true;
}

int sim_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    app::AppOptions opts;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data-dir" || a == "--seed") {
            if (i + 1 >= args.size()) {
                err << "brisklane sim: " << a << " needs a value\n";
                return 2;
            }
            // The next argument is taken as the value even if it looks like an option. When an
            // option is repeated, the last one counts.
            const std::string& v = args[++i];
            if (a == "--data-dir") {
                opts.data_dir = v;
            } else {
                unsigned long s = 0;
                auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
                // The range is checked before narrowing, so 4294967296 is refused instead of
                // becoming seed 0. A minus sign does not parse as unsigned.
                if (ec != std::errc() || p != v.data() + v.size() || s > UINT32_MAX) {
                    err << "brisklane sim: --seed needs a whole number, not '" << app::printable(v) << "'\n";
                    return 2;
                }
                opts.seed = static_cast<std::uint32_t>(s);
            }
        } else if (a == "-" || a.empty() || a[0] != '-') {
            if (!file.empty()) {
                err << "brisklane sim: only one scenario file, not '" << app::printable(a) << "'\n";
                return 2;
            }
            file = a;
        } else {
            err << "brisklane sim: unknown option '" << app::printable(a)
                << "' (options: --data-dir DIR, --seed N)\n";
            return 2;
        }
    }
    std::ifstream f;
    // The script is opened before the console is built, so a bad path is reported without creating
    // an app. No file or "-" leaves the stream closed, which later selects standard input.
    if (!file.empty() && file != "-") {
        std::string why;
        if (!open_script(file, f, why)) {
            err << "brisklane: " << why << "\n";
            return 2;
        }
    }
    try {
        Console console(opts, out, err);
        if (!f.is_open()) return console.run(std::cin);
        console.set_base_folder(std::filesystem::path(file).parent_path());
        return console.run(f, file);
    } catch (const app::StartError& e) {
        err << "brisklane sim: cannot start: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace sim
