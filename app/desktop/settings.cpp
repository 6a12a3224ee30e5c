/*
 * Turns the text of a settings file into a checked Settings value and back, and decides what
 * happens to a file that can't be used. Loading goes through stages: what kind of thing the path
 * names, its size, the read itself, then parse_settings on the whole text. A failure to get at the
 * bytes leaves the file in place, while bad contents cause it to be renamed and defaults saved
 * through save_settings. format_settings and parse_settings share the names in action_word and the
 * same number forms, so a change to one side needs its match in the other.
 */
#include "app/desktop/settings.h"

#include <SDL.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace desktop {

namespace {
// In bytes. A file of exactly 65536 is still read; one byte more counts as damaged.
constexpr std::uintmax_t kMaxFile = 64 * 1024;

// Carriage returns are stripped too, because getline leaves one at the end of each line of a CRLF
// file. A string of blanks alone gives an empty string.
std::string trim(std::string s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// The whole string must be the number: "12px", "+5" and an empty value all fail. On failure `out`
// keeps its old value.
bool to_int(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// from_chars accepts "nan" and "inf", and NaN compares false against both bounds, so the range
// test alone would let it through.
bool to_double(const std::string& s, double lo, double hi, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool known_key(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }

// The shortest text that reads back as the same number, so that a file
// written and read again holds the same settings.
template <class T> std::string exact(T v) {
    // The overload follows T: a float 0.8f is written as "0.8", where widening it to double first
    // would give 0.800000011920929.
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}
}  // namespace

// These words are part of the file format, since both the writer and the parser put "key_" before
// them. Changing one makes the parser skip that binding in existing files as an unknown name.
const char* action_word(Action a) {
    switch (a) {
        case Action::accelerate: return "accelerate";
        case Action::brake: return "brake";
        case Action::left: return "left";
        case Action::right: return "right";
        case Action::handbrake: return "handbrake";
        case Action::pause: return "pause";
        case Action::count: break;
    }
    return "?";
}

// Fills a local Settings that starts at the defaults, so a name the text lacks keeps its default
// and `out` is untouched on failure. When a name appears twice, the later line wins.
bool parse_settings(const std::string& text, Settings& out, std::string& why) {
    Settings s;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // Runs over the whole text before any line is parsed, so this message has no line number. The
    // cast to unsigned keeps bytes from 0x80 up, as in UTF-8 text, from looking like negative
    // control codes.
    for (char c : text) {
        if (c == '\0' || (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t')) {
            why = "it holds binary data";
            return false;
        }
    }
    while (std::getline(in, line)) {
        ++n;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first '=' splits the line, so "key_pause = =" gives the value "=".
        auto eq = t.find('=');
        auto bad = [&](const std::string& what) {
            why = "line " + std::to_string(n) + ": " + what;
            return false;
        };
        if (eq == std::string::npos) return bad("'" + t + "' is not name = value");
        std::string name = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        if (name == "window_width") {
            if (!to_int(value, 160, 16384, s.window_width))
                return bad("window_width must be 160 to 16384 pixels");
        } else if (name == "window_height") {
            if (!to_int(value, 120, 16384, s.window_height))
                return bad("window_height must be 120 to 16384 pixels");
        } else if (name == "fullscreen") {
            int v = 0;
            if (!to_int(value, 0, 1, v)) return bad("fullscreen must be 0 or 1");
            s.fullscreen = v == 1;
        } else if (name == "master_volume") {
            double v = 0;
            if (!to_double(value, 0, 1, v)) return bad("master_volume must be a number from 0 to 1");
            s.master_volume = static_cast<float>(v);
        } else if (name == "ad_fill_rate") {
            if (!to_double(value, 0, 1, s.ad_fill_rate))
                return bad("ad_fill_rate must be a number from 0 to 1");
        } else if (name == "ad_latency") {
            if (!to_double(value, 0, 60, s.ad_latency)) return bad("ad_latency must be 0 to 60 seconds");
        } else if (name.rfind("key_", 0) == 0) {
            int found = -1;
            for (int a = 0; a < action_count; ++a)
                if (name == std::string("key_") + action_word(static_cast<Action>(a))) found = a;
            if (found < 0) continue;  // an action of a newer game
            std::vector<std::string> keys;
            // Empty pieces are dropped: "Up,,W" binds two keys. A list with no names left is
            // refused below, so the file can't leave an action unbound.
            std::stringstream list(value);
            std::string k;
            while (std::getline(list, k, ',')) {
                k = trim(k);
                if (k.empty()) continue;
                if (!known_key(k)) return bad("'" + k + "' is no key name");
                keys.push_back(k);
            }
            if (keys.empty() || keys.size() > 4) return bad(name + " needs one to four key names");
            // Replaces the default keys of this action instead of adding to them.
            s.keys[static_cast<std::size_t>(found)] = std::move(keys);
        }
        // Other names: settings of a newer game, skipped.
    }
    out = std::move(s);
    return true;
}

// Values are written without a range check. They must already lie within the limits of
// parse_settings, or the next load will treat the file as damaged.
std::string format_settings(const Settings& s) {
    std::ostringstream o;
    o << "# Brisklane desktop settings: name = value, one a line.\n"
      << "window_width = " << s.window_width << "\n"
      << "window_height = " << s.window_height << "\n"
      << "fullscreen = " << (s.fullscreen ? 1 : 0) << "\n"
      << "master_volume = " << exact(s.master_volume) << "\n"
      << "# Keys as SDL names them, separated by commas.\n";
    for (int a = 0; a < action_count; ++a) {
        o << "key_" << action_word(static_cast<Action>(a)) << " = ";
        const auto& keys = s.keys[static_cast<std::size_t>(a)];
        for (std::size_t i = 0; i < keys.size(); ++i) o << (i ? ", " : "") << keys[i];
        o << "\n";
    }
    o << "# The simulated ad network: share of requests filled, seconds a load takes.\n"
      << "ad_fill_rate = " << exact(s.ad_fill_rate) << "\n"
      << "ad_latency = " << exact(s.ad_latency) << "\n";
    return o.str();
}

bool save_settings(const std::filesystem::path& file, const Settings& s, std::string& why) {
    std::filesystem::path tmp = file;
    // Appends to the full name, so the temporary file sits in the same directory and the rename
    // doesn't cross file systems.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = "cannot write " + tmp.string();
            return false;
        }
        out << format_settings(s);
        // Pushes buffered text out now, so that a write error such as a full disk shows in the
        // stream state before the old file is replaced. The enclosing block then closes the stream
        // ahead of the rename.
        out.flush();
        if (!out) {
            why = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        why = "cannot replace " + file.string() + ": " + ec.message();
        // The message is built before this call, which overwrites `ec`.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

namespace {
// The first of FILE.bad, FILE.bad.1, FILE.bad.2, ... that is free.
std::filesystem::path free_bad_name(const std::filesystem::path& file) {
    std::error_code ec;
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path bad = file;
        bad += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        // symlink_status doesn't follow links, so a name held by a dangling link counts as taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(bad, ec))) return bad;
    }
    // All 1000 names are taken; load_settings turns the empty path into a file_exists error.
    return {};
}
}  // namespace

LoadedSettings load_settings(const std::filesystem::path& file) {
    LoadedSettings r;
    std::error_code ec;
    // status follows links, so a link to a missing target looks absent here. The extra symlink
    // test below keeps it from passing as a missing file, and it gets reported as a link to
    // nothing.
    const auto st = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(st) &&
        !std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)))
        return r;
    // What the environment keeps from us says nothing of the file's contents.
    auto cannot_read = [&](const std::string& why) {
        r.left_alone = true;
        r.problem = "the settings file " + file.string() + " cannot be read (" + why +
                    "); the defaults are used, and the file is left as it is";
        return r;
    };
    if (!std::filesystem::is_regular_file(st))
        return cannot_read(std::filesystem::exists(st) ? "it is not a file" : "it is a link to nothing");
    std::string why;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return cannot_read(ec.message());
    // Checked before reading, so a huge file is never pulled into memory.
    if (size > kMaxFile) {
        why = "it is " + std::to_string(size) + " bytes long";
    } else {
        // Cleared so that an error left by an earlier call isn't reported as the reason. If the
        // open fails without setting errno, the general wording is used.
        errno = 0;
        std::ifstream in(file, std::ios::binary);
        if (!in) return cannot_read(errno ? std::strerror(errno) : "it cannot be opened");
        std::string text;
        try {
            in.exceptions(std::ios::badbit);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            // A read that breaks off counts as unreadable, not damaged, so half a text is never
            // parsed and the file isn't moved.
            return cannot_read(errno ? std::strerror(errno) : "a read failed");
        }
        if (parse_settings(text, r.settings, why)) return r;
    }
    r.settings = Settings{};
    // Keep the player's file for a look later, and every one before it; the
    // defaults take its place.
    const std::filesystem::path bad = free_bad_name(file);
    // Both ways of failing to move the file end up in `ec`, so the branch below handles them
    // alike.
    if (bad.empty()) ec = std::make_error_code(std::errc::file_exists);
    else std::filesystem::rename(file, bad, ec);
    std::string saved, write_why;
    if (ec) {
        saved = "; it could not be moved aside (" + ec.message() + ") and is left as it is";
        // The damaged file still holds its original name, so a later save would destroy it.
        r.left_alone = true;
    } else if (!save_settings(file, r.settings, write_why)) {
        // left_alone stays false: the player's file is already safe under its new name, and a
        // later save can't overwrite it.
        saved = "; moved to " + bad.string() + ", " + write_why;
    } else {
        saved = "; it was moved to " + bad.string() + " and the defaults written";
    }
    r.problem = "the settings file " + file.string() + " is corrupt (" + why + ")" + saved;
    return r;
}

}  // namespace desktop
