/*
 * Builds the names of cached banner files, recognises them again, writes file URLs and deletes
 * expired files. cache_file_name and is_cache_file_name are two halves of one format: stem, 16
 * hash digits and timestamp joined by underscores, then the extension. clean_cache_folder deletes
 * by the second half's verdict, so a change to the first alone could leave old files lying in the
 * folder for good. The size constants are shared to keep both halves on the same limits.
 */
#include "game/promo/banner_cache.h"

#include <cstdint>
#include <system_error>
#include <vector>

namespace promo {

namespace {

constexpr std::size_t kMaxStem = 48;
constexpr std::size_t kMaxExtension = 8;
constexpr std::size_t kHashDigits = 16;
constexpr std::string_view kPartial = ".part";

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_stem_char(char c) { return is_alnum(c) || c == '-' || c == '_'; }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 64-bit FNV-1a: each byte is xored in, then the product wraps modulo 2^64. The result is part of
// the file names, so another hash would give the same URL a different name.
std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex16(std::uint64_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(kHashDigits, '0');
    // Fills from the last digit backwards and keeps leading zeros: 0x2a becomes fourteen zeros and
    // "2a".
    for (std::size_t i = kHashDigits; i-- > 0; v >>= 4) out[i] = digits[v & 0xf];
    return out;
}

}  // namespace

CacheFileName cache_file_name(std::string_view base_url, int timestamp) {
    // The URL's file name: after the last separator of either kind.
    std::string_view name = base_url;
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string_view ext_text;
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        ext_text = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    CacheFileName out;
    for (char c : name) {
        if (out.stem.size() == kMaxStem) break;
        if (is_stem_char(c)) out.stem += c;
    }
    if (out.stem.empty()) out.stem = "banner";
    std::string ext;
    for (char c : ext_text) {
        if (ext.size() == kMaxExtension) break;
        if (is_alnum(c)) ext += c;
    }
    if (!ext.empty()) out.extension = "." + ext;
    // "shop/my ad.v2.png" at 3 has the stem "myadv2" and the extension ".png", giving "myadv2_",
    // the hash and "_3.png".
    out.full = out.stem + "_" + hex16(fnv1a(base_url)) + "_" + std::to_string(timestamp) + out.extension;
    return out;
}

bool is_cache_file_name(std::string_view name) {
    // The suffix must go before the extension is read: in "..._3.png.part" the last dot would
    // otherwise leave "3.png" as the timestamp, which fails the digit test.
    if (name.size() > kPartial.size() && name.substr(name.size() - kPartial.size()) == kPartial) {
        name.remove_suffix(kPartial.size());
    }
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        const std::string_view ext = name.substr(dot + 1);
        if (ext.empty() || ext.size() > kMaxExtension) return false;
        for (char c : ext)
            if (!is_alnum(c)) return false;
        name = name.substr(0, dot);
    }
    // "_" timestamp: an optional minus and 1 to 10 digits.
    const auto ts_sep = name.rfind('_');
    if (ts_sep == std::string_view::npos) return false;
    std::string_view ts = name.substr(ts_sep + 1);
    if (!ts.empty() && ts.front() == '-') ts.remove_prefix(1);
    if (ts.empty() || ts.size() > 10) return false;
    for (char c : ts)
        if (!is_digit(c)) return false;
    name = name.substr(0, ts_sep);
    // "_" hash.
    if (name.size() < kHashDigits + 2 || name[name.size() - kHashDigits - 1] != '_') return false;
    for (char c : name.substr(name.size() - kHashDigits))
        if (!is_hex(c)) return false;
    const std::string_view stem = name.substr(0, name.size() - kHashDigits - 1);
    if (stem.empty() || stem.size() > kMaxStem) return false;
    for (char c : stem)
        if (!is_stem_char(c)) return false;
    return true;
}

std::string file_url(const std::filesystem::path& absolute) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Read as unsigned, a byte such as 0xC3 gives the digit indexes 12 and 3, hence "%C3"; a
    // signed one would index before the table.
    for (unsigned char c : absolute.string()) {
        if (is_alnum(static_cast<char>(c)) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xf];
        }
    }
    return out;
}

std::size_t clean_cache_folder(const std::filesystem::path& dir, std::filesystem::file_time_type now,
                               std::filesystem::file_time_type::duration lifetime) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // Paths are gathered before anything is deleted, so removals do not disturb the iteration. A
    // directory that cannot be opened ends the loop at once and gives 0.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status judges the link itself; status would follow it and could report a regular
        // file.
        const auto status = it->symlink_status(ec);
        if (!ec && fs::is_regular_file(status)) files.push_back(it->path());
    }
    for (const auto& file : files) {
        if (!is_cache_file_name(file.filename().string())) continue;
        const auto written = fs::last_write_time(file, ec);
        // A file whose time cannot be read is kept.
        if (ec) continue;
        if (written + lifetime <= now) fs::remove(file, ec);
    }
    return files.size();
}

}  // namespace promo
