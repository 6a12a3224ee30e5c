// Without libFuzzer (any compiler, the sanitizer builds included), a fuzz
// target still runs as a test: every file of its corpus, then a fixed,
// reproducible sequence of damaged copies of each (truncations, flipped bytes,
// spliced halves), so the inputs that once mattered keep being checked. A
// target whose inputs take long (a whole scenario) stops the damaged copies
// after a few seconds: always the same copies first, as many as fit.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void run(const Bytes& b) { LLVMFuzzerTestOneInput(b.data(), b.size()); }

void damaged_copies(const Bytes& input, const Bytes& other, unsigned& seed) {
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::size_t cut = 0; cut < input.size(); cut += 1 + input.size() / 16)
        run(Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut)));
    static constexpr std::uint8_t kSpecial[] = {'"', '\\', '{', '}', '[', ']', ',',
                                                ':', '0',  '|', '/', '.', 0,   0xff};
    for (int round = 0; round < 200 && !input.empty(); ++round) {
        Bytes b = input;
        for (int k = 0; k < 1 + static_cast<int>(next() % 4); ++k) {
            const std::size_t at = next() % b.size();
            b[at] = next() % 2 ? kSpecial[next() % sizeof kSpecial] : static_cast<std::uint8_t>(next());
        }
        run(b);
    }
    Bytes spliced(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(input.size() / 2));
    spliced.insert(spliced.end(), other.begin() + static_cast<std::ptrdiff_t>(other.size() / 2), other.end());
    run(spliced);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.emplace_back(argv[i]);
        }
        std::sort(files.begin(), files.end());  // the same order on every file system
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", f.c_str());
                return 2;
            }
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    unsigned seed = 1;
    run({});
    for (const Bytes& input : corpus) run(input);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t damaged = 0;
    for (std::size_t i = 0; i < corpus.size() && std::chrono::steady_clock::now() < deadline; ++i, ++damaged)
        damaged_copies(corpus[i], corpus[(i + 1) % corpus.size()], seed);
    std::printf("%zu corpus inputs ran, and the damaged copies of %zu of them\n", corpus.size(), damaged);
    return 0;
}
