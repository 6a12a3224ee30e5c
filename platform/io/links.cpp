/*
 * Judges whether a symbolic link leads out of a folder: the link is resolved to its final target
 * and compared with the resolved folder, one path component at a time.
 */
#include "platform/io/links.h"

#include <system_error>

namespace bl {

namespace fs = std::filesystem;

bool lies_inside(const fs::path& path, const fs::path& dir) {
    auto p = path.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
        if (d->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *d) return false;
    }
    // Equal paths run out together, so the folder itself does not count.
    return p != path.end();
}

std::string link_out_of(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::is_symlink(st)) return {};
    const fs::path target = fs::canonical(path, ec);
    if (ec) return "a link to nothing";
    const fs::path base = fs::canonical(root, ec);
    if (ec || !lies_inside(target, base)) return "a link out of the data directory";
    return {};
}

}  // namespace bl
