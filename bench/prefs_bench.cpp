#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/io/temp_dir.h"
#include "platform/prefs/pref_store.h"

namespace {

// Keys as the game spells them, so hashing costs what it costs in a frame.
constexpr const char* frame_keys[] = {"CurrentGTLevel", "SavedGTLevels", "yescalled", "Coins", "CarID"};

void fill(bl::PrefStore& store) {
    for (int i = 0; i < 60; ++i) store.set_int("Filler" + std::to_string(i), i);
    for (const char* key : frame_keys) store.set_int(key, 3);
}

// A store in a fresh directory under /tmp, removed afterwards.
class TempStore {
public:
    TempStore() : dir_(bl::make_temp_dir("brisklane-prefs-bench")) { store_ = bl::PrefStore::open(dir_); }
    ~TempStore() {
        store_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bl::PrefStore& store() { return *store_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<bl::PrefStore> store_;
};

// Goal: 20 ns or less (some keys are read every frame).
void BM_PrefStore_GetIntPresent(benchmark::State& state) {
    auto store = bl::PrefStore::in_memory();
    fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int("yescalled"));
}
BENCHMARK(BM_PrefStore_GetIntPresent);

// A write as the frame sees it: memory and the dirty mark only, on a store
// that does have a file behind it.
void BM_PrefStore_SetInt(benchmark::State& state) {
    TempStore temp;
    bl::PrefStore& store = temp.store();
    fill(store);
    int value = 0;
    for (auto _ : state) store.set_int("Coins", ++value);
    store.flush();
}
BENCHMARK(BM_PrefStore_SetInt);

// A frame with a handful of writes and its hand-over at end_frame (the
// commit itself happens on the writer thread). The five writes cost about
// five BM_PrefStore_SetInt; the rest is end_frame.
void BM_PrefStore_FiveWritesAndEndFrame(benchmark::State& state) {
    TempStore temp;
    bl::PrefStore& store = temp.store();
    fill(store);
    store.flush();
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (const char* key : frame_keys) store.set_int(key, value);
        store.end_frame();
    }
    store.flush();
}
BENCHMARK(BM_PrefStore_FiveWritesAndEndFrame);

}  // namespace
