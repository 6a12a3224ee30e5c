// Writes arbitrary bytes as a preference store file and opens it, as a launch
// of the game finds whatever is on disk: the store opens (or moves the file
// aside), never crashes, and a value written then reads back after another
// launch whenever the store says it saves.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/prefs/pref_store.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

// One directory for the process, emptied before each input.
const fs::path& work_dir() {
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "brisklane-store-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        return fs::path(name);
    }();
    return dir;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(work_dir(), ec);
    }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = work_dir();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    {
        std::ofstream out(dir / "prefs.sqlite3", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool saves = false;
    {
        std::vector<std::string> notes;
        auto store = bl::PrefStore::open(dir, &notes);
        check(store != nullptr);
        for (const auto& [key, value] : store->entries()) check(store->has(key));
        (void)store->get_int("Coins");
        store->set_int("FuzzCheck", 12345);
        store->set_string("FuzzText", "kept");
        store->flush();
        saves = store->problem().empty() && store->unsaved().empty();
    }
    std::vector<std::string> notes;
    auto again = bl::PrefStore::open(dir, &notes);
    check(again != nullptr);
    if (saves) {
        check(again->get_int("FuzzCheck") == 12345);
        check(again->get_string("FuzzText") == "kept");
    }
    return 0;
}
