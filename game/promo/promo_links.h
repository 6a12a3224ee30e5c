#pragma once

#include <string>
#include <string_view>

namespace promo {

/// Whether a link from the feed may be handed to the system to open: an
/// http, https or store ("market://") link with something after the scheme,
/// and no blanks or control characters that could smuggle in another argument.
bool is_openable_link(std::string_view url);

/// `text` for a log line: control characters (a newline would forge a line
/// of its own) shown as "?".
std::string printable(std::string_view text);

/// Whether the URL's host lies in the reserved top-level domain "invalid",
/// which never resolves: no lookup needs to leave the machine for it.
bool never_resolves(std::string_view url);

}  // namespace promo
