#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bl {

/// The scheme of an absolute URL ("http" in "HTTP://host/"), lower-cased;
/// empty when the text does not start with "scheme://".
std::string scheme_of(std::string_view url);

/// The error of a body past `max_bytes`.
std::string size_limit_text(std::size_t max_bytes);

/// The local path of a "file://" URL ("file:///abs", "file:////abs",
/// "file://localhost/abs"), percent escapes decoded; empty when it names none.
std::string file_path(std::string_view url);

/// Reads a whole local file of at most `max_bytes`; an error text when it cannot.
std::string read_local_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& out);

}  // namespace bl
