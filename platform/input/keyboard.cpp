/*
 * Turns a key's name into its code by trying the fixed names first, then the F keys, then a single
 * letter or digit.
 */
#include "platform/input/keyboard.h"

#include <cctype>
#include <utility>

namespace bl {

std::optional<int> key_code(std::string_view name) {
    static constexpr std::pair<std::string_view, int> kNamed[] = {
        {"Escape", key::Escape}, {"Return", key::Return}, {"Enter", key::Return},
        {"Tab", key::Tab},       {"Space", key::Space},   {"Up", key::Up},
        {"Down", key::Down},     {"Left", key::Left},     {"Right", key::Right},
    };
    for (const auto& [n, code] : kNamed)
        if (name == n) return code;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // "F5" gives 282 + 5 - 1 = 286; "F0" and "F13" have no code.
        if (n >= 1 && n <= 12) return key::F1 + n - 1;
        return std::nullopt;
    }
    if (name.size() == 1) {
        // The <cctype> functions need a value in unsigned char's range, and a plain char may be
        // negative.
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::tolower(c);
        if (std::isdigit(c)) return c;
    }
    return std::nullopt;
}

}  // namespace bl
