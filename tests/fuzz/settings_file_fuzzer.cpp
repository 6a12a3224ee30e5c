// Loads arbitrary bytes as the desktop settings file, as the game does at
// start: a file it understands is read and left as it is; one it does not
// is set aside whole (the first free .bad name) with the defaults written
// in its place and one line said; nothing else in the folder changes.
// Without the desktop front end there is nothing to load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/settings.h"
#include "scratch_dir.h"
#endif

namespace {

[[maybe_unused]] void check(bool ok) {
    if (!ok) std::abort();
}

#ifdef BRISKLANE_HAS_DESKTOP
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fuzz::ScratchDir& scratch() {
    static const fuzz::ScratchDir dir("brisklane-fuzz-settings");
    return dir;
}
const fs::path& folder() { return scratch().path(); }
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef BRISKLANE_HAS_DESKTOP
    if (folder().empty() || size > (96u << 10)) return 0;
    scratch().clear();
    const fs::path file = folder() / desktop::settings_file_name;
    const std::string text(reinterpret_cast<const char*>(data), size);
    { std::ofstream(file, std::ios::binary) << text; }
    // One that was set aside before stays as it was.
    const fs::path first_bad = folder() / "desktop-settings.txt.bad";
    if (size % 2 == 1) std::ofstream(first_bad, std::ios::binary) << "an older damaged file";

    const desktop::LoadedSettings loaded = desktop::load_settings(file);
    check(!loaded.left_alone);  // a regular file that can be read
    check(loaded.problem.find('\n') == std::string::npos);
    desktop::Settings parsed;
    std::string why;
    if (desktop::parse_settings(text, parsed, why)) {
        check(loaded.problem.empty());
        check(loaded.settings == parsed);
        check(slurp(file) == text);
        check(!fs::exists(folder() / "desktop-settings.txt.bad.1"));
    } else {
        check(!loaded.problem.empty());
        check(loaded.settings == desktop::Settings{});
        check(slurp(file) == desktop::format_settings(desktop::Settings{}));
        const fs::path kept = size % 2 == 1 ? folder() / "desktop-settings.txt.bad.1" : first_bad;
        check(slurp(kept) == text);
    }
    if (size % 2 == 1) check(slurp(first_bad) == "an older damaged file");
#else
    (void)data;
    (void)size;
#endif
    return 0;
}
