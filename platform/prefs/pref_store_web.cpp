// The preference store in a web page: the values live in memory, as on the
// desktop, and what a frame wrote goes to the page's IndexedDB database at
// the frame's end (platform/web/browser_store.js), one transaction a frame.
// The page loads the database before the game starts, so opening reads no
// storage at all; a page has no thread to spare and needs none here.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/prefs/pref_store.h"

namespace bl {

namespace {

// clang-format off
EM_JS(int, bl_prefs_owns, (const char* folder), {
    return Module["blStore"] && Module["blStore"].owns(UTF8ToString(folder)) ? 1 : 0;
});
EM_JS(int, bl_prefs_opened, (), { return Module["blStore"] && Module["blStore"].db ? 1 : 0; });
EM_JS(int, bl_prefs_count, (), { return Module["blStore"] ? Module["blStore"].prefs.length : 0; });
EM_JS(char*, bl_prefs_key, (int i), {
    var s = Module["blStore"].prefs[i][0];
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(int, bl_prefs_is_int, (int i), {
    var v = Module["blStore"].prefs[i][1];
    return typeof v === "number" && (v | 0) === v ? 1 : 0;
});
EM_JS(int, bl_prefs_int, (int i), { return Module["blStore"].prefs[i][1] | 0; });
EM_JS(char*, bl_prefs_string, (int i), {
    var v = Module["blStore"].prefs[i][1];
    var s = typeof v === "string" ? v : String(v);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(void, bl_prefs_put_int, (const char* key, int value), {
    if (Module["blStore"]) Module["blStore"].put("prefs", UTF8ToString(key), value);
});
EM_JS(void, bl_prefs_put_string, (const char* key, const char* value, int length), {
    if (Module["blStore"]) Module["blStore"].put("prefs", UTF8ToString(key), UTF8ToString(value, length));
});
EM_JS(char*, bl_prefs_text, (int which), {
    var st = Module["blStore"];
    var s = !st ? "" : which == 0 ? st.problem : st.unsaved().join("\n");
    if (!s) return 0;
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

struct FreeChars {
    void operator()(char* p) const noexcept { std::free(p); }
};
std::string take(char* p) {
    std::unique_ptr<char, FreeChars> held(p);
    return p ? std::string(p) : std::string();
}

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
    SlotMap values;
    std::vector<SlotNode*> dirty;  // written since the last hand-over; keys are never erased
    bool browser_backed = false;

    Slot& slot_for_write(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.emplace(std::string(key), Slot{}).first;
        if (browser_backed && !it->second.dirty) {
            it->second.dirty = true;
            dirty.push_back(&*it);
        }
        return it->second;
    }

    void hand_over() {
        for (SlotNode* node : dirty) {
            node->second.dirty = false;
            if (const int* i = std::get_if<int>(&node->second.value)) {
                bl_prefs_put_int(node->first.c_str(), *i);
            } else {
                const auto& s = std::get<std::string>(node->second.value);
                bl_prefs_put_string(node->first.c_str(), s.c_str(), static_cast<int>(s.size()));
            }
        }
        dirty.clear();
    }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PrefStore::~PrefStore() { flush(); }

std::unique_ptr<PrefStore> PrefStore::in_memory() {
    return std::unique_ptr<PrefStore>(new PrefStore(std::make_unique<Impl>()));
}

std::unique_ptr<PrefStore> PrefStore::open(const std::filesystem::path& dir,
                                           std::vector<std::string>* notes) {
    // The page keeps one store, in the browser; a store anywhere else (a
    // check's scratch folder) lives as long as the page, in memory.
    if (!bl_prefs_owns(dir.c_str())) return in_memory();
    auto impl = std::make_unique<Impl>();
    const int n = bl_prefs_count();
    for (int i = 0; i < n; ++i) {
        std::string key = take(bl_prefs_key(i));
        Entry value = bl_prefs_is_int(i) ? Entry(bl_prefs_int(i)) : Entry(take(bl_prefs_string(i)));
        impl->values.insert_or_assign(std::move(key), Slot{std::move(value)});
    }
    impl->browser_backed = true;
    if (!bl_prefs_opened() && notes) notes->push_back("prefs: " + take(bl_prefs_text(0)));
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

void PrefStore::end_frame() { impl_->hand_over(); }

// The transaction runs once the frame's code returns to the browser; nothing
// on a page can wait for it.
void PrefStore::flush() { impl_->hand_over(); }

// A page's frames always take wall-clock time: the frame's transaction is
// done long before the frame after next.
void PrefStore::set_frame_durability(bool) {}

std::string PrefStore::problem() const {
    if (!impl_->browser_backed) return {};
    std::string why = take(bl_prefs_text(0));
    if (why.empty()) return {};
    return (bl_prefs_opened() ? "progress cannot be saved: " : "progress will not be saved this session: ") +
           why;
}

std::string PrefStore::unsaved() const {
    std::vector<std::string> keys;
    for (const SlotNode* node : impl_->dirty) keys.push_back(node->first);
    const std::string pending = take(bl_prefs_text(1));
    for (std::size_t at = 0; at < pending.size();) {
        const std::size_t end = std::min(pending.find('\n', at), pending.size());
        keys.push_back(pending.substr(at, end - at));
        at = end + 1;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.empty()) return {};
    constexpr std::size_t listed = 8;
    std::string out = std::to_string(keys.size()) + (keys.size() == 1 ? " value (" : " values (");
    for (std::size_t i = 0; i < keys.size() && i < listed; ++i) out += (i ? ", " : "") + keys[i];
    if (keys.size() > listed) out += ", ...";
    return out + ")";
}

}  // namespace bl
