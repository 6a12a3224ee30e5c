#include "platform/input/keyboard.h"

#include <cctype>

namespace bl {

std::optional<int> key_code(std::string_view name) {
    if (name == "Escape") return key::Escape;
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c)) return std::tolower(c);
        if (std::isdigit(c)) return c;
    }
    return std::nullopt;
}

}  // namespace bl
