#include "platform/prefs/pref_store.h"

#include <algorithm>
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

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

struct Slot {
    PrefStore::Entry value;
    bool dirty = false;
};

using SlotMap = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;
using SlotNode = SlotMap::value_type;

}  // namespace

struct PrefStore::Impl {
    // Main thread only.
    SlotMap values;
    // Nodes of `values` written since the last end_frame; node addresses stay
    // valid across rehashing and keys are never erased.
    std::vector<SlotNode*> dirty;

    // Set once in open() before the writer starts; afterwards used by the writer only.
    std::unique_ptr<PrefDb> db;

    // Shared with the writer, guarded by `mutex`.
    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable work_done;
    std::vector<PrefWrite> pending;
    std::uint64_t handed_over = 0;  // hand-overs made by the main thread
    std::uint64_t processed = 0;    // hand-overs the writer has tried to commit
    bool kick = false;              // a flush wants a retry even with nothing new
    bool stop = false;

    std::thread writer;

    bool persistent() const { return writer.joinable(); }

    Slot& slot_for_write(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), Slot{}).first;
        if (persistent() && !it->second.dirty) {
            it->second.dirty = true;
            dirty.push_back(&*it);
        }
        return it->second;
    }

    void hand_over(bool force) {
        if (!persistent()) return;
        if (dirty.empty() && !force) return;
        std::vector<PrefWrite> batch;
        batch.reserve(dirty.size());
        for (SlotNode* node : dirty) {
            batch.push_back(PrefWrite{node->first, node->second.value});
            node->second.dirty = false;
        }
        dirty.clear();
        {
            std::lock_guard lock(mutex);
            if (pending.empty()) {
                pending = std::move(batch);
            } else {
                pending.insert(pending.end(), std::make_move_iterator(batch.begin()),
                               std::make_move_iterator(batch.end()));
            }
            ++handed_over;
            kick = kick || force;
        }
        work_ready.notify_one();
    }

    void wait_until_processed() {
        std::unique_lock lock(mutex);
        const std::uint64_t target = handed_over;
        work_done.wait(lock, [&] { return processed >= target; });
    }

    void run_writer() {
        // A batch whose commit failed; it goes first into the next attempt so
        // that newer values of the same keys still win.
        std::vector<PrefWrite> failed;
        bool reported = false;
        std::unique_lock lock(mutex);
        for (;;) {
            work_ready.wait(lock, [&] { return stop || kick || !pending.empty(); });
            if (pending.empty() && !kick && failed.empty()) break;  // stopping, all done
            std::vector<PrefWrite> batch = std::move(pending);
            pending.clear();
            kick = false;
            const std::uint64_t target = handed_over;
            lock.unlock();

            if (!failed.empty()) {
                failed.insert(failed.end(), std::make_move_iterator(batch.begin()),
                              std::make_move_iterator(batch.end()));
                batch = std::move(failed);
                failed.clear();
            }
            std::string error;
            if (!batch.empty() && !db->commit(batch, error)) {
                // Keep the values for the next attempt (the next frame with
                // writes, or a flush); say so once per run of failures.
                if (!reported) {
                    std::fprintf(stderr, "prefs: could not save preferences (%s); will retry\n",
                                 error.c_str());
                    reported = true;
                }
                failed = std::move(batch);
            } else if (!batch.empty()) {
                reported = false;
            }

            lock.lock();
            processed = target;
            work_done.notify_all();
            if (stop && pending.empty() && !kick) break;
        }
    }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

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
    impl->db = PrefDb::open(dir, loaded, note);
    for (PrefWrite& row : loaded)
        impl->values.insert_or_assign(std::move(row.key), Slot{std::move(row.value)});

    if (impl->db) {
        try {
            impl->writer = std::thread([raw = impl.get()] { raw->run_writer(); });
        } catch (const std::system_error& e) {
            note(std::string("prefs: could not start the preference writer (") + e.what() +
                 "); preferences will not be saved this session");
            impl->db.reset();
        }
    }
    return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl)));
}

int PrefStore::get_int(std::string_view key, int fallback) const {
    const auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return fallback;
    const int* value = std::get_if<int>(&it->second.value);
    return value ? *value : fallback;
}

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

void PrefStore::end_frame() { impl_->hand_over(false); }

void PrefStore::flush() {
    if (!impl_->persistent()) return;
    impl_->hand_over(true);
    impl_->wait_until_processed();
}

}  // namespace bl
