/*
 * Turns the words of the command line into an options value or an error message, and prints the
 * usage text. parse_options() is the way in: it calls parse_strictly(), which walks the words
 * once, stores what they set and stops at the first mistake. Whether the options fit together is
 * judged after the last word, so their order does not matter. No file or directory is opened here,
 * so a name that leads nowhere still passes.
 */
#include "app/desktop/options.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "app/core/printable.h"

namespace desktop {

namespace {
// The whole word has to be the number: from_chars() skips no blanks and takes no plus sign, and
// the check of `p` refuses a tail as in "12x". An empty or overflowing number sets `ec`. `out` is
// written only on success.
bool parse_int(const std::string& s, long lo, long hi, long& out) {
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Splits at the first lower-case x, so "1280x720" gives 1280 and 720, while "1280x720x2" fails on
// the tail "720x2". Both halves must pass before `w` or `h` changes.
bool parse_size(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long a = 0, b = 0;
    if (!parse_int(s.substr(0, x), 160, 16384, a) || !parse_int(s.substr(x + 1), 120, 16384, b)) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}
}  // namespace

// Nothing ties this text to the parser, so a new option has to be added both here and in
// parse_strictly().
void print_usage(std::ostream& out) {
    out << "usage: brisklane [--data-dir DIR] [--windowed WxH]   play in a window\n"
           "       brisklane --course FILE [--data-dir DIR] [--windowed WxH]   play a course file in a "
           "window\n"
           "       brisklane --replay FILE [--course FILE] [--windowed WxH]   watch a replay in a window\n"
           "       brisklane course check FILE...   drive each course file with the autopilot, headless\n"
           "       brisklane replay check [--course FILE] FILE...   play each replay back headless and "
           "compare\n"
           "       brisklane sim [--data-dir DIR] [--seed N] [FILE]   run a scenario headless\n"
           "       brisklane --screenshot FILE.png [--script SCENARIO] [--windowed WxH] [--data-dir DIR]\n"
           "                 [--quality low|high]\n"
           "                 run a scenario, render its last frame and save it as a PNG\n"
           "       brisklane --bench-frames N [--script SCENARIO] [--windowed WxH] [--data-dir DIR]\n"
           "                 [--quality low|high] [--bare]\n"
           "                 time N frames of the bare window, then of the game at each quality\n"
           "                 (by default while driving the first level), and print the figures\n"
           "       brisklane --help | --version\n"
           "In the window: F1 help and settings, F11 full screen, Escape pause or quit.\n";
}

namespace {
ParsedOptions parse_strictly(const std::vector<std::string>& args) {
    ParsedOptions r;
    Options& o = r.options;
    // Returns a copy of `r` with the options stored so far, so a caller has to look at the error
    // before using them.
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    // Each option once: a second one would silently win over the first.
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inline_value = false;
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                // The value is copied before `a` is cut down to the bare name. The first equals
                // sign divides, so "--script=a=b" names the file "a=b".
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inline_value = true;
            }
        }
        // Fetches the option's value, either from behind the equals sign or from the next word,
        // which the loop then skips. On failure it has set the error itself, so callers return `r`
        // as it is. A value such as the one in "--script=" counts as given though empty, hence the
        // callers' own tests for that.
        auto take = [&](const char* what) -> bool {
            if (inline_value) return true;
            if (i + 1 >= args.size()) {
                r.error = a + " needs " + what;
                return false;
            }
            value = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h" || a == "--version") {
            // Exact words: "--help=x" is no request for help.
            if (inline_value) return fail(a + " takes no value, not '" + app::printable(value) + "'");
            // Alone: what else was asked for would be dropped without a word.
            if (args.size() != 1)
                return fail(a + " goes alone, not with '" + app::printable(args[i == 0 ? 1 : 0]) + "'");
            o.mode = a == "--version" ? Options::Mode::version : Options::Mode::help;
            return r;
        }
        if (a.rfind("--", 0) == 0) {
            // The name is compared without its value, so "--script a --script=b" is caught too.
            if (std::find(seen.begin(), seen.end(), a) != seen.end())
                return fail(app::printable(a) + " is given twice");
            seen.push_back(a);
        }
        if (a == "--data-dir") {
            if (!take("a directory")) return r;
            if (value.empty()) return fail("--data-dir needs a directory, not an empty word");
            o.data_dir = value;
        } else if (a == "--windowed") {
            if (!take("a size WxH such as 1280x720")) return r;
            int w = 0, h = 0;
            if (!parse_size(value, w, h))
                return fail("--windowed needs a size WxH such as 1280x720 (160x120 at least), not '" +
                            app::printable(value) + "'");
            o.width = w;
            o.height = h;
        } else if (a == "--screenshot") {
            if (!take("a PNG file name")) return r;
            if (value.empty()) return fail("--screenshot needs a PNG file name");
            o.screenshot = value;
            o.mode = Options::Mode::screenshot;
        } else if (a == "--script") {
            if (!take("a scenario file")) return r;
            if (value.empty()) return fail("--script needs a scenario file");
            o.script = value;
        } else if (a == "--course") {
            if (!take("a course file")) return r;
            if (value.empty()) return fail("--course needs a course file");
            o.course = value;
        } else if (a == "--replay") {
            if (!take("a replay file")) return r;
            if (value.empty()) return fail("--replay needs a replay file");
            o.replay = value;
        } else if (a == "--bench-frames") {
            if (!take("a number of frames")) return r;
            long n = 0;
            if (!parse_int(value, 1, 10000000, n))
                return fail("--bench-frames needs a whole number of frames from 1, not '" +
                            app::printable(value) + "'");
            // At least 1 once given, which lets the check after the loop read a positive count as
            // "asked for".
            o.bench_frames = n;
            o.mode = Options::Mode::bench;
        } else if (a == "--bare") {
            // A flag never calls take(), so a value written behind an equals sign has to be
            // refused here.
            if (inline_value) return fail("--bare takes no value");
            o.bare = true;
        } else if (a == "--quality") {
            if (!take("low or high")) return r;
            if (value == "low") o.quality = Options::Quality::low;
            else if (value == "high") o.quality = Options::Quality::high;
            else return fail("--quality needs low or high, not '" + app::printable(value) + "'");
        } else {
            // Quotes the word as typed, with any value behind an equals sign, since `a` may have
            // been cut.
            return fail("unknown argument '" + app::printable(args[i]) + "' (see brisklane --help)");
        }
    }
    // Tests the two values rather than the mode, because the mode holds only whichever of the two
    // options came last.
    if (!o.screenshot.empty() && o.bench_frames > 0)
        return fail("--screenshot and --bench-frames do not go together");
    if (o.bare && o.mode != Options::Mode::bench) return fail("--bare goes with --bench-frames");
    // Quality has an unset state, so that an explicit choice can be told from none.
    if (o.quality != Options::Quality::unset && o.mode == Options::Mode::play)
        return fail("--quality goes with --screenshot or --bench-frames (in play, the pause menu sets it)");
    if (!o.replay.empty() && o.mode != Options::Mode::play)
        return fail("--replay goes with watching in the window (headless: brisklane replay check FILE)");
    if (!o.course.empty() && o.mode != Options::Mode::play)
        return fail(
            "--course goes with playing in the window (in a scenario, the line 'course FILE' plays one)");
    if (!o.script.empty() && o.mode == Options::Mode::play)
        return fail(
            "--script goes with --screenshot or --bench-frames (to play a scenario headless: brisklane sim)");
    return r;
}
}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions r = parse_strictly(args);
    // The message for an unknown argument already points to the help, and the search keeps that
    // hint from appearing twice.
    if (!r.error.empty() && r.error.find("brisklane --help") == std::string::npos)
        r.error += " (see brisklane --help)";
    return r;
}

}  // namespace desktop
