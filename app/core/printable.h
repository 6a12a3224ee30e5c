#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

/// `text` made safe to print on one line of a terminal: control characters
/// (a newline, an escape sequence's ESC, the C1 controls U+0080 to U+009F)
/// are written as `\n`, `\t`, `\r`, `\xNN` or `\uNNNN`, a byte that is no
/// part of UTF-8 as `\xNN`; every blank-free run longer than `max_word`
/// characters is cut there and marked with "...", and the whole is cut with
/// "..." past `max_total` characters. For words that come from the outside
/// (a command-line argument, a scenario line, a path) and go into a message.
std::string printable(std::string_view text, std::size_t max_word = 80, std::size_t max_total = 1000);

}  // namespace app
