// Opens a replays folder made of arbitrary bytes as a start of the game
// does: files a NUL apart, a name then its bytes ("DEAD" in a name stands
// for a process that is gone, so a journal or a temporary file can be one a
// killed game left). The shelf reads what it may (best replays, ghosts and
// times, within its limits), finishes whole journals, drops the rest, and
// the desk takes back from it only best times of the game's own keys.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/level/replay_desk.h"
#include "platform/prefs/pref_store.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

const fuzz::ScratchDir& scratch() {
    static const fuzz::ScratchDir dir("brisklane-fuzz-replays");
    return dir;
}

// A process id that is no process's any more.
const std::string& dead_pid() {
    static const std::string pid = [] {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        return std::to_string(child);
    }();
    return pid;
}

bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!scratch().ok() || size > (64u << 10)) return 0;
    std::vector<std::string> chunks(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) chunks.emplace_back();
        else chunks.back() += static_cast<char>(data[i]);
    }
    scratch().clear();
    const fs::path folder = scratch().path() / "replays";
    fs::create_directories(folder);
    for (std::size_t i = 0; i + 1 < chunks.size(); i += 2) {
        std::string name = chunks[i];
        for (char& c : name)
            if (c == '/') c = '_';
        if (const auto at = name.find("DEAD"); at != std::string::npos) name.replace(at, 4, dead_pid());
        if (name.empty() || name == "." || name == ".." || name.size() > 200) continue;
        std::ofstream(folder / name, std::ios::binary) << chunks[i + 1];
    }

    bl::FileShelf::Options o;
    o.preload = {".best.replay", ".best.ghost", ".best.time"};
    o.max_file_bytes = 16u << 10;
    o.max_files = 32;
    o.root = scratch().path();
    auto shelf = std::make_shared<bl::FileShelf>(folder, o);
    shelf->wait_ready();
    for (const std::string& name : shelf->names()) {
        check(bl::FileShelf::valid_name(name));
        check(ends_with(name, ".best.replay") || ends_with(name, ".best.ghost") ||
              ends_with(name, ".best.time"));
        check(shelf->get(name)->bytes.size() <= o.max_file_bytes);
        if (ends_with(name, ".best.ghost")) {
            std::string error;
            if (!game::parse_ghost(shelf->get(name)->bytes, error)) check(!error.empty());
        }
    }
    // What a game that is gone left half done is finished or gone.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        check(!(name.rfind(".together." + dead_pid(), 0) == 0 && name.size() == 10 + dead_pid().size()));
        check(!(name.front() == '.' && ends_with(name, ".tmp" + dead_pid())) || !e.is_regular_file());
    }

    auto prefs = bl::PrefStore::in_memory();
    {
        game::ReplayDesk desk(shelf, prefs.get());
        (void)desk.settle();
    }
    for (const auto& [key, value] : prefs->entries()) {
        check(key.rfind("BestGTTime", 0) == 0 || key.rfind("BestMRTime", 0) == 0 ||
              key.rfind("BestCourseTime", 0) == 0);
        const int* ms = std::get_if<int>(&value);
        check(ms && *ms > 0);
    }
    (void)shelf->drain_notes();
    return 0;
}
