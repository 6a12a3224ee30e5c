/*
 * Turns outside text into one printable line in a single pass from left to right. Each step
 * decodes one character, or takes one byte where decoding fails, then copies it, escapes it or
 * skips it. Two counters limit the run and the whole; they count characters of the input, so an
 * escape such as \x1b counts once though it writes four.
 */
#include "app/core/printable.h"

namespace app {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The length of the UTF-8 sequence at `i` and its code point; 0 when the
// bytes there are no valid sequence (then one byte is escaped).
std::size_t utf8_at(std::string_view s, std::size_t i, unsigned long& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned long min = 0;
    if (b0 >= 0xc2 && b0 <= 0xdf) len = 2, cp = b0 & 0x1fu, min = 0x80;
    else if (b0 >= 0xe0 && b0 <= 0xef) len = 3, cp = b0 & 0x0fu, min = 0x800;
    else if (b0 >= 0xf0 && b0 <= 0xf4) len = 4, cp = b0 & 0x07u, min = 0x10000;
    else return 0;
    // A sequence broken off by the end of the text is refused before its missing bytes are read.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0u) != 0x80u) return 0;
        cp = (cp << 6) | (b & 0x3fu);
    }
    // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 decodes to 0,
    // below the 0x800 that three bytes need.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

void append_hex(std::string& out, const char* prefix, unsigned long v, int digits) {
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xfu];
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_word, std::size_t max_total) {
    std::string out;
    out.reserve(text.size() < 256 ? text.size() : 256);
    std::size_t word = 0;   // characters of the current blank-free run written
    std::size_t total = 0;  // characters of the text written
    bool cut = false;       // the current run was cut
    for (std::size_t i = 0; i < text.size();) {
        // Tested only while input remains, so a text of exactly max_total characters gets no mark.
        if (total == max_total) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            out += ' ';
            ++i;
            ++total;
            word = 0;
            cut = false;
            continue;
        }
        unsigned long cp = c;
        std::size_t len = c < 0x80 ? 1 : utf8_at(text, i, cp);
        const bool valid = len > 0;
        if (!valid) len = 1;
        // The rest of a cut run adds nothing to total; the next blank ends the skipping.
        if (cut) {
            i += len;
            continue;
        }
        // With max_word 3, "abcd e" becomes "abc... e".
        if (word == max_word) {
            out += "...";
            cut = true;
            i += len;
            continue;
        }
        ++word;
        ++total;
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (!valid) append_hex(out, "\\x", c, 2);
        else if (cp < 0x20 || cp == 0x7f) append_hex(out, "\\x", cp, 2);
        else if (cp >= 0x80 && cp <= 0x9f) append_hex(out, "\\u", cp, 4);
        else out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace app
