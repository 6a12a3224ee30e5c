/*
 * Supplies what the promotion tests share: builders for feed documents and PNG images, file
 * helpers, and an app running on a temporary data directory. A test constructs the app, writes any
 * files it needs, then calls start(), which registers and loads a scene with a manager in it.
 * After that it drives frames by hand and reads the results from the manager, the cache directory
 * or the log.
 */
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "game/promo/ias_manager.h"
#include "platform/engine/engine.h"
#include "platform/image/image_decode.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace promo::test {

using TempDir = bl::test::TempDir;

/// One slot entry of a feed: slot id, store link, image URL.
struct Slot {
    std::string slotid;
    std::string adurl;
    std::string imgurl;
};

inline std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped, so a"b becomes "a\"b". Control characters are
        // copied as they are and must not occur in the input.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

/// A feed document listing `slots` in this order.
inline std::string feed(const std::vector<Slot>& slots) {
    std::string out = "{\"slots\":[";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The comma goes before each entry except the first, so an empty list still gives valid
        // JSON with an empty array.
        if (i) out += ",";
        out += "{\"slotid\":" + json_string(slots[i].slotid) + ",\"adurl\":" + json_string(slots[i].adurl) +
               ",\"imgurl\":" + json_string(slots[i].imgurl) + "}";
    }
    return out + "]}";
}

/// PNG bytes of a `width` x 2 image (the width tells images apart).
inline std::string png(int width) {
    bl::ImageData image;
    image.width = width;
    image.height = 2;
    // Four bytes per pixel over two rows: a width of 3 needs 3 * 2 * 4 = 24 bytes. The cast makes
    // the multiplication run in size_t.
    image.rgba.assign(static_cast<std::size_t>(width) * 2 * 4, 200);
    auto bytes = bl::encode_png(image);
    return std::string(bytes.begin(), bytes.end());
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as the empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a caller goes on to read the file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

/// A game app on a temporary data directory with a scene of its own ("PromoTest")
/// holding one cross-promotion manager and the objects `extra` adds.
class PromoApp {
public:
    using Setup = std::function<void(bl::ComponentData& manager)>;
    using Extra = std::function<void(bl::SceneBuilder& b)>;

    explicit PromoApp(const std::filesystem::path& data_dir) {
        app::AppOptions options;
        options.data_dir = data_dir;
        app_ = std::make_unique<app::App>(options);
        app_->engine().log().set_echo(false);
    }

    /// Writes the helper's list of installed packages.
    void installed(const std::vector<std::string>& names) {
        std::string text;
        for (auto& n : names) text += n + "\n";
        write_file(app_->data_dir() / "installed-packages.txt", text);
    }

    void start(Setup setup, Extra extra = {}) {
        // The callbacks are captured by value because the engine keeps this builder after start()
        // has returned and may build the scene again.
        app_->engine().register_scene("PromoTest", [setup, extra] {
            bl::SceneBuilder b("PromoTest");
            auto& m = b.object("IAS_Manager").add("IAS_Manager");
            // Calling an empty std::function throws, hence the checks. The manager is set up
            // before the extra objects are added.
            if (setup) setup(m);
            if (extra) extra(b);
            return std::move(b).build();
        });
        app_->start("PromoTest");
    }

    bl::Engine& engine() { return app_->engine(); }
    app::App& app() { return *app_; }
    // Needs a live manager: call it only after start(), and not once the manager's scene has gone.
    IAS_Manager& manager() { return *IAS_Manager::Instance.get(); }
    std::filesystem::path cache_dir() const { return app_->data_dir() / "ias_banner_cache"; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine().run_frame(1.0 / 60);
    }
    /// Runs frames until `done` holds or `limit` of wall-clock time passed.
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the first frame, so no frame runs if it already holds.
        // The time limit is checked between frames, so one slow frame can overrun it.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            engine().run_frame(1.0 / 60);
            // The short sleep gives background work, such as a local HTTP server, time to run
            // between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool both_ready() {
        return pump_until([] {
            // The instance is fetched again on each pass, as it may be null at first or change
            // while frames run.
            auto* m = IAS_Manager::Instance.get();
            return m && m->Main_IASReady() && m->Backscreen_IASReady();
        });
    }
    bool has_log(const std::string& line) const {
        for (auto& l : app_->engine().log().lines())
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> logs_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        for (auto& l : app_->engine().log().lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

private:
    std::unique_ptr<app::App> app_;
};

/// Points both feeds of the manager at `url`.
inline PromoApp::Setup feed_at(const std::string& url, PromoApp::Setup more = {}) {
    return [url, more](bl::ComponentData& m) {
        m.set("IAS_AdURL", url).set("IAS_AdURL_Backscreen", url);
        // The extra setup runs last, so it can replace either URL, for example to give the two
        // feeds different addresses.
        if (more) more(m);
    };
}

}  // namespace promo::test
