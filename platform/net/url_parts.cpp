#include "platform/net/url_parts.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bl {

// The scheme of an absolute URL ("http" in "HTTP://host/"), lower-cased;
// empty when the text does not start with "scheme://".
std::string scheme_of(std::string_view url) {
    const auto end = url.find("://");
    if (end == std::string_view::npos || end == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool valid =
            std::isalpha(c) != 0 || (i > 0 && (std::isdigit(c) != 0 || c == '+' || c == '-' || c == '.'));
        if (!valid) return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

std::string size_limit_text(std::size_t max_bytes) {
    return "response is larger than the limit of " + std::to_string(max_bytes) + " bytes";
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The local path of a "file://" URL ("file:///abs", "file:////abs",
// "file://localhost/abs"), percent escapes decoded; empty when it names none.
std::string file_path(std::string_view url) {
    std::string_view rest = url.substr(url.find("://") + 3);
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return {};
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
            hex_value(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

// Reads a whole local file of at most `max_bytes`; an error text when it cannot.
std::string read_local_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read " + path + ": " + std::strerror(errno);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n > max_bytes - out.size()) return size_limit_text(max_bytes);
        out.insert(out.end(), buffer, buffer + n);
        if (n < sizeof buffer) break;
    }
    if (std::ferror(f)) return "cannot read " + path + ": " + std::strerror(errno);
    return {};
}

}  // namespace bl
