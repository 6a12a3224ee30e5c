// Reads arbitrary bytes as a command line (the words split at NUL bytes,
// the first byte choosing the command) the way the game reads its own:
// the desktop's options, `sim`, `course` and `replay`. Reading touches
// nothing. Whatever the words, the answer is the help alone (status 0),
// what to run, or one printable line saying what is wrong (status 2), and
// help or the version never comes with other words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/console.h"

#ifdef BRISKLANE_HAS_DESKTOP
#include "app/desktop/options.h"
#endif

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// One line (or, for a missing command, the usage), nothing a terminal would act on.
void check_printable(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        check(c == '\n' || (c >= 0x20 && c != 0x7f));
        // No C1 control, as UTF-8 or alone.
        check(!(c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9f));
    }
    check(text.size() < 16384);
}

bool has_help(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (w == "--help" || w == "-h" || w == "--version") return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const int command = data[0] % 4;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 1) words.push_back(word);
    std::ostringstream out, err;
    int status = -1;
    switch (command) {
        case 0: {
#ifdef BRISKLANE_HAS_DESKTOP
            const desktop::ParsedOptions p = desktop::parse_options(words);
            if (!p.error.empty()) {
                check(p.error.find('\n') == std::string::npos);
                check_printable(p.error);
                check(p.error.find("brisklane --help") != std::string::npos);
            } else if (p.options.mode == desktop::Options::Mode::help ||
                       p.options.mode == desktop::Options::Mode::version) {
                check(words.size() == 1);
            } else {
                check(!has_help(words) || words.size() > 1);
            }
#endif
            return 0;
        }
        case 1: {
            const sim::SimArgs a = sim::parse_sim_args(words, out, err);
            status = a.status;
            if (status == -1) {
                check(!has_help(words) || a.file == "--help" || a.file == "-h" || a.file == "--version" ||
                      words.size() > 1);
            }
            break;
        }
        case 2: status = sim::parse_course_args(words, out, err).status; break;
        default: status = sim::parse_replay_args(words, out, err).status; break;
    }
    check(status == -1 || status == 0 || status == 2);
    if (status == 0) {
        check(err.str().empty() && out.str().rfind("usage: ", 0) == 0);
        check(words.size() <= 2);  // "--help" alone, or after "check"
    }
    if (status == 2) {
        check(!err.str().empty() && out.str().empty());
        check_printable(err.str());
    }
    if (status == -1) check(out.str().empty() && err.str().empty());
    return 0;
}
