// The banner cache's names and its cleanup's pass over its folder, from
// arbitrary bytes: entries a NUL apart, each a kind byte and a text. A text
// becomes a cached banner's name (from it as a feed's image URL) or a name
// of its own; the kind says whether it is an old or a fresh file, a folder,
// or a link to a file outside. The pass deletes only old files of the
// cache's own names: every other file, every folder and every link (and
// what it leads to) stays. A cached banner's name never leaves the folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/promo/banner_cache.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

const fuzz::ScratchDir& scratch() {
    static const fuzz::ScratchDir dir("brisklane-fuzz-cache");
    return dir;
}

struct Entry {
    fs::path path;
    int kind = 0;  // 0 old file, 1 fresh file, 2 folder, 3 link to a file outside
    bool ours = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!scratch().ok() || size > 8192) return 0;
    std::vector<std::string> chunks(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) chunks.emplace_back();
        else chunks.back() += static_cast<char>(data[i]);
    }
    scratch().clear();
    const fs::path dir = scratch().path() / "ias_banner_cache";
    const fs::path outside = scratch().path() / "outside";
    fs::create_directories(dir);
    std::ofstream(outside) << "not the cache's";
    const auto now = fs::file_time_type::clock::now();
    const auto lifetime =
        std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::hours(24 * 30));

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < chunks.size() && entries.size() < 64; ++i) {
        const std::string& c = chunks[i];
        if (c.empty()) continue;
        const auto byte = static_cast<unsigned char>(c[0]);
        const std::string text = c.substr(1);
        std::string name;
        if (byte & 0x10u) {
            const promo::CacheFileName n = promo::cache_file_name(text, static_cast<int>(byte) - 128);
            check(n.full.find('/') == std::string::npos && n.full.find('\0') == std::string::npos);
            check(n.full != "." && n.full != ".." && n.full.size() < 128);
            check(promo::is_cache_file_name(n.full));
            name = n.full;
        } else {
            name = text;
            for (char& ch : name)
                if (ch == '/') ch = '_';
            if (name == "." || name == "..") continue;
        }
        const fs::path p = dir / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(p, ec))) continue;
        Entry e{p, static_cast<int>(byte % 4), promo::is_cache_file_name(name)};
        std::error_code made;
        switch (e.kind) {
            case 0:
            case 1: {
                std::ofstream(p) << "bytes";
                if (e.kind == 0) fs::last_write_time(p, now - lifetime - std::chrono::seconds(1), made);
                break;
            }
            case 2: fs::create_directory(p, made); break;
            default: fs::create_symlink(outside, p, made); break;
        }
        if (!made && fs::exists(fs::symlink_status(p, ec))) entries.push_back(e);
    }
    const std::size_t found = promo::clean_cache_folder(dir, now, lifetime);
    std::size_t files = 0;
    for (const Entry& e : entries) {
        std::error_code ec;
        const bool there = fs::exists(fs::symlink_status(e.path, ec));
        files += e.kind <= 1;
        check(there == !(e.kind == 0 && e.ours));
    }
    check(found == files);
    check(fs::exists(outside));
    const std::string url = promo::file_url(dir / "x y#%.png");
    for (unsigned char c : url) check(c > 0x20 && c < 0x7f);
    return 0;
}
