/*
 * Escapes control bytes and shortens long words in a single pass over the text.
 */
#include "app/core/printable.h"

namespace app {

std::string printable(std::string_view text, std::size_t max_word) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() < 256 ? text.size() : 256);
    std::size_t word = 0;  // characters of the current blank-free run written
    bool cut = false;      // the current run was cut
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8, do not compare as below 0x20 and get
        // escaped.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += ' ';
            word = 0;
            cut = false;
            continue;
        }
        if (cut) continue;
        // The cut waits for one character too many: with a limit of 3, "abc" stays whole and
        // "abcd" becomes "abc...". An escape counts as one character, however many it writes.
        if (word == max_word) {
            out += "...";
            cut = true;
            continue;
        }
        ++word;
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            // Two hex digits, high half first: ESC, 0x1b, becomes \x1b.
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace app
