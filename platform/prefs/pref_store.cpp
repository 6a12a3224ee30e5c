#include "platform/prefs/pref_store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/prefs/pref_db.h"

namespace bl {

namespace {

// Together with `std::equal_to<>` this lets `find` take a `string_view`, so a lookup builds no
// temporary `std::string`.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// `dirty` is true exactly while the node is listed in `Impl::dirty`, which keeps a key from being
// listed twice.
struct Slot {
    PrefStore::Entry value;
    bool dirty = false;
};

using SlotMap = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

// How often values that could not be saved are tried again by themselves.
constexpr std::chrono::seconds kRetryInterval{2};
using SlotNode = SlotMap::value_type;

}  // namespace

struct PrefStore::Impl {
    // Main thread only.
    SlotMap values;
    // Nodes of `values` written since the last hand-over (for a store that
    // cannot save at all: since the start); node addresses stay valid across
    // rehashing and keys are never erased.
    std::vector<SlotNode*> dirty;
    // Set by `open` even when no writer runs, so that written keys are still collected for
    // `unsaved`.
    bool file_backed = false;
    bool frame_durability = false;
    std::uint64_t last_frame_hand_over = 0;
    // Why a file-backed store without a writer saves nothing this session.
    std::string lost_reason;

    // Set in open() before the writer starts; afterwards used by the writer only.
    std::unique_ptr<PrefDb> db;
    std::filesystem::path dir;
    bool retry_open = false;

    // Shared with the writer, guarded by `mutex`.
    mutable std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable work_done;
    std::vector<PrefWrite> pending;
    std::uint64_t handed_over = 0;  // hand-overs made by the main thread
    std::uint64_t processed = 0;    // hand-overs the writer has tried to commit
    bool kick = false;              // a flush wants a retry even with nothing new
    bool stop = false;
    std::string problem;                   // empty while saving works
    std::vector<std::string> failed_keys;  // keys of the values the last attempt could not commit

    std::thread writer;

    // The writer is started in `open` and joined only in the destructor, so the answer does not
    // change in between and needs no lock.
    bool persistent() const { return writer.joinable(); }

    // Marks the slot dirty before the caller has assigned the value, which works because
    // `hand_over` runs on the same thread. Writing an equal value marks it too.
    Slot& slot_for_write(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), Slot{}).first;
        if (file_backed && !it->second.dirty) {
            it->second.dirty = true;
            dirty.push_back(&*it);
        }
        return it->second;
    }

    // With `force` a hand-over is counted even when nothing is dirty, which makes the writer retry
    // values that failed before.
    void hand_over(bool force) {
        if (!persistent()) return;
        if (dirty.empty() && !force) return;
        std::vector<PrefWrite> batch;
        batch.reserve(dirty.size());
        for (SlotNode* node : dirty) {
            // A copy, since the main thread goes on reading and changing the slot while the writer
            // works.
            batch.push_back(PrefWrite{node->first, node->second.value});
            node->second.dirty = false;
        }
        dirty.clear();
        {
            std::lock_guard lock(mutex);
            if (pending.empty()) {
                pending = std::move(batch);
            } else {
                // Appended in order: a key written in two frames can be in here twice, and the
                // merge in `run_writer` relies on the later entry being the newer one.
                pending.insert(pending.end(), std::make_move_iterator(batch.begin()),
                               std::make_move_iterator(batch.end()));
            }
            ++handed_over;
            kick = kick || force;
        }
        work_ready.notify_one();
    }

    // Returns once the hand-over was tried, saved or not. One attempt can cover several: with 5
    // and 6 both pending, `processed` goes from 4 straight to 6, hence `>=`. Without a writer, a
    // target above 0 would block forever.
    void wait_until_processed(std::uint64_t target) {
        std::unique_lock lock(mutex);
        work_done.wait(lock, [&] { return processed >= target; });
    }

    void run_writer() {
        // Values not committed yet, one per key, newest value kept: what a
        // failed attempt leaves goes first into the next, so that newer
        // values of the same keys still win.
        std::vector<PrefWrite> failed;
        std::unordered_map<std::string, std::size_t> index;
        bool reported = false;
        std::chrono::steady_clock::time_point last_open{};
        bool tried_open = false;
        std::unique_lock lock(mutex);
        for (;;) {
            // Values that could not be saved are tried again every so often
            // with nothing new to save: the disk that was full or failing
            // may have room again, and the player may write nothing more.
            const auto wanted = [&] { return stop || kick || !pending.empty(); };
            if (failed.empty() || (!db && !retry_open)) work_ready.wait(lock, wanted);
            else work_ready.wait_for(lock, kRetryInterval, wanted);
            if (stop && pending.empty() && !kick && failed.empty()) break;  // stopping, all done
            std::vector<PrefWrite> batch = std::move(pending);
            pending.clear();
            const bool forced = kick;
            kick = false;
            const std::uint64_t target = handed_over;
            lock.unlock();

            for (PrefWrite& w : batch) {
                auto [it, fresh] = index.try_emplace(w.key, failed.size());
                if (fresh) failed.push_back(std::move(w));
                else failed[it->second].value = std::move(w.value);
            }
            std::string error;
            if (!db && retry_open && !failed.empty()) {
                // Opening again costs little, but not every frame: at most every few seconds, or when asked.
                const auto now = std::chrono::steady_clock::now();
                if (forced || !tried_open || now - last_open >= kRetryInterval) {
                    tried_open = true;
                    last_open = now;
                    db = PrefDb::reopen(dir, error);
                }
            }
            bool saved = false;
            if (db && !failed.empty()) {
                saved = db->commit(failed, error);
                if (!saved && !reported) {
                    // Say so once per run of failures.
                    std::fprintf(stderr, "prefs: could not save preferences (%s); will retry\n",
                                 error.c_str());
                    reported = true;
                }
            }
            if (saved) {
                failed.clear();
                index.clear();
                reported = false;
            }

            lock.lock();
            if (db && failed.empty()) {
                problem.clear();
            } else if (!error.empty()) {
                problem = "progress cannot be saved: " + error + "; will retry";
            }
            failed_keys.clear();
            for (const PrefWrite& w : failed) failed_keys.push_back(w.key);
            processed = target;
            work_done.notify_all();
            if (stop && pending.empty() && !kick) break;
        }
    }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying a joinable `std::thread` terminates the program, so the writer is joined before
// `Impl` goes.
PrefStore::~PrefStore() {
    if (!impl_->persistent()) return;
    flush();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->work_ready.notify_one();
    impl_->writer.join();
}

std::unique_ptr<PrefStore> PrefStore::in_memory() {
    return std::unique_ptr<PrefStore>(new PrefStore(std::make_unique<Impl>()));
}

std::unique_ptr<PrefStore> PrefStore::open(const std::filesystem::path& dir,
                                           std::vector<std::string>* notes) {
    auto impl = std::make_unique<Impl>();
    auto note = [notes](std::string line) {
        if (notes) notes->push_back(std::move(line));
    };

    std::vector<PrefWrite> loaded;
    PrefDb::Opened opened = PrefDb::open(dir, loaded, note);
    // Loaded rows start with `dirty` false and so are not written back.
    for (PrefWrite& row : loaded)
        impl->values.insert_or_assign(std::move(row.key), Slot{std::move(row.value)});
    impl->file_backed = true;
    impl->db = std::move(opened.db);
    impl->dir = dir;
    impl->retry_open = !impl->db && opened.retry;
    if (impl->db || impl->retry_open) {
        if (!impl->db) impl->problem = "progress cannot be saved: " + opened.problem + "; will retry";
        try {
            // The raw pointer stays valid when `impl` moves into the store below, since only
            // ownership moves. What the writer reads is set before this line.
            impl->writer = std::thread([raw = impl.get()] { raw->run_writer(); });
        } catch (const std::system_error& e) {
            note(std::string("prefs: could not start the preference writer (") + e.what() +
                 "); preferences will not be saved this session");
            impl->db.reset();
            impl->retry_open = false;
            opened.problem = "no writer";
        }
    }
    if (!impl->persistent()) {
        impl->lost_reason = opened.problem;
        impl->problem = "progress will not be saved this session: " + opened.problem;
    }
    return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

int PrefStore::get_int(std::string_view key, int fallback) const {
    const auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return fallback;
    const int* value = std::get_if<int>(&it->second.value);
    return value ? *value : fallback;
}

// Replaces a string under the same key as well; `get_string` then returns its fallback.
void PrefStore::set_int(std::string_view key, int value) { impl_->slot_for_write(key).value = value; }

std::string PrefStore::get_string(std::string_view key, std::string_view fallback) const {
    const auto it = impl_->values.find(key);
    if (it != impl_->values.end()) {
        if (const std::string* value = std::get_if<std::string>(&it->second.value)) return *value;
    }
    return std::string(fallback);
}

void PrefStore::set_string(std::string_view key, std::string value) {
    impl_->slot_for_write(key).value = std::move(value);
}

bool PrefStore::has(std::string_view key) const { return impl_->values.find(key) != impl_->values.end(); }

std::vector<std::pair<std::string, PrefStore::Entry>> PrefStore::entries() const {
    std::vector<std::pair<std::string, Entry>> out;
    out.reserve(impl_->values.size());
    for (const auto& [key, slot] : impl_->values) out.emplace_back(key, slot.value);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void PrefStore::end_frame() {
    // With durability on, each frame waits for the hand-over of the one before: frame 2 makes
    // hand-over 2 and waits for 1, frame 3 makes 3 and waits for 2. Without a writer the count
    // stays 0, and the check for `before > 0` avoids an endless wait.
    const std::uint64_t before = impl_->last_frame_hand_over;
    impl_->hand_over(false);
    impl_->last_frame_hand_over = impl_->handed_over;
    if (impl_->frame_durability && before > 0) impl_->wait_until_processed(before);
}

void PrefStore::flush() {
    if (!impl_->persistent()) return;
    impl_->hand_over(true);
    impl_->wait_until_processed(impl_->handed_over);
}

void PrefStore::set_frame_durability(bool on) { impl_->frame_durability = on; }

std::string PrefStore::problem() const {
    if (!impl_->file_backed) return {};
    std::lock_guard lock(impl_->mutex);
    return impl_->problem;
}

std::string PrefStore::unsaved() const {
    std::vector<std::string> keys;
    // After `flush` the writer holds no batch of its own, so these three lists cover everything
    // unsaved. A key can be in more than one, hence the sort and `unique` below.
    for (const SlotNode* node : impl_->dirty) keys.push_back(node->first);
    if (impl_->persistent()) {
        std::lock_guard lock(impl_->mutex);
        keys.insert(keys.end(), impl_->failed_keys.begin(), impl_->failed_keys.end());
        for (const PrefWrite& w : impl_->pending) keys.push_back(w.key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.empty()) return {};
    constexpr std::size_t listed = 8;
    std::string out = std::to_string(keys.size()) + (keys.size() == 1 ? " value (" : " values (");
    // Ten keys give "10 values (" with the first eight names and ", ...".
    for (std::size_t i = 0; i < keys.size() && i < listed; ++i) out += (i ? ", " : "") + keys[i];
    if (keys.size() > listed) out += ", ...";
    return out + ")";
}

}  // namespace bl
