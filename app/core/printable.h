#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

/// `text` made safe to print on one line of a terminal: control bytes (a
/// newline, an escape sequence's ESC) are written as `\n`, `\t`, `\r` or
/// `\xNN`, and every blank-free run longer than `max_word` characters is cut
/// there and marked with "...". For words that come from the outside (a
/// command-line argument, a scenario line) and go into a message.
std::string printable(std::string_view text, std::size_t max_word = 80);

}  // namespace app
