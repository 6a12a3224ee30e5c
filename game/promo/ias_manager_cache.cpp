// The banner image cache of IAS_Manager: in memory by base URL and timestamp,
// on disk as cached banner files in a directory of their own.
#include <chrono>
#include <fstream>
#include <system_error>

#include "game/promo/banner_cache.h"
#include "game/promo/ias_manager.h"
#include "platform/android/device_info.h"
#include "platform/engine/engine.h"

namespace fs = std::filesystem;

namespace {

/// Largest banner side accepted, in pixels: a banner is a few hundred pixels
/// wide, and a hostile image must not claim a quarter gigabyte of pixels.
constexpr int kMaxBannerSide = 2048;
/// Largest banner file accepted, in bytes.
constexpr std::size_t kMaxBannerBytes = 4u << 20;
/// Cached banner files unused for this long are deleted.
constexpr auto kCacheLifetime = std::chrono::hours(24 * 30);

// Writes next to the target and renames, so that a crash never leaves half a
// file under the final name.
bool write_all_bytes(const fs::path& target, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    fs::path partial = target;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            error = "cannot write " + partial.string();
            fs::remove(partial, ec);
            return false;
        }
    }
    fs::rename(partial, target, ec);
    if (ec) {
        error = ec.message();
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace

bool IAS_Manager::NeedToDownload(const std::string& URL, int TimeStamp) const {
    auto it = CachedURLs.find(URL);
    if (it == CachedURLs.end()) {
        DebugLog("We need to download " + URL + " because we haven't cached it yet!");
        return true;
    }
    if (it->second == TimeStamp) {
        DebugLog("Don't need to re-download " + URL +
                 " because we have it stored in a list and the timestamp is up to date!");
        return false;
    }
    DebugLog("We need to re-download " + URL + " because it's out of date!");
    return true;
}

void IAS_Manager::SetCachedTexture(const std::string& URL, int TimeStamp, bl::Texture DLTexture) {
    CachedTextures[URL] = std::move(DLTexture);
    CachedURLs[URL] = TimeStamp;
}

fs::path IAS_Manager::cache_directory() const {
    const auto* device = engine().service<bl::DeviceInfo>();
    if (!device || device->persistent_data_path.empty()) return {};
    std::error_code ec;
    fs::path dir = fs::absolute(device->persistent_data_path, ec) / promo::banner_cache_dir;
    if (ec) return {};
    // Only a real directory of our own (or none yet) is used; a link there could point anywhere.
    const auto status = fs::symlink_status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) return {};
    return dir;
}

bl::Routine IAS_Manager::LoadBannerImage(std::string imgurl, promo::FeedSet set, bl::Texture* result) {
    const bool main = set == promo::FeedSet::Main;
    const std::string which = main ? "Main" : "Backscreen";
    // After an unreadable file the load goes back to the start once, and then
    // to the network, even if the file could not be deleted.
    bool file_failed = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const promo::ImageUrl URLParts = promo::split_image_url(imgurl);
        const int IASTimeStamp = URLParts.timestamp;
        const std::string& base = URLParts.base;
        if (!NeedToDownload(base, IASTimeStamp)) {
            *result = CachedTextures[base];
            co_return;
        }
        DebugLog((main ? "Re-downloading (main) " : "Re-downloading (backscreen) ") + base);

        const fs::path dir = cache_directory();
        const promo::CacheFileName name = promo::cache_file_name(base, IASTimeStamp);
        std::string LocalName = dir.empty() ? std::string() : (dir / name.full).string();
        bool NeedToRewrite = false;
        std::error_code ec;
        const bool FileExists = !LocalName.empty() && fs::is_regular_file(fs::symlink_status(LocalName, ec));
        for (const std::string& line : {"Filename: " + name.stem, "Filetype: " + name.extension,
                                        "FullFilename: " + name.full, "LocalName: " + LocalName}) {
            if (main) DebugLog(line);
            else engine().log().write(line);
        }

        Fetched download;
        bl::Downloader::Options options;
        options.max_bytes = kMaxBannerBytes;
        // Decoded off the frame, within limits that a banner never comes near.
        options.image_limits.max_side = kMaxBannerSide;
        if (FileExists && UseCaching && !file_failed) {
            DebugLog(main ? "A local file was found and caching is enabled! (Main)"
                          : "A local file was found and caching is enabled!");
            options.allow_file = true;
            co_await Fetch(promo::file_url(LocalName), bl::Download::Kind::Image, options, &download);
        } else {
            DebugLog((main ? "Re-downloading (main) banner from URL: " : "Re-downloading banner from URL: ") +
                     imgurl);
            NeedToRewrite = true;
            co_await Fetch(imgurl, bl::Download::Kind::Image, options, &download);
        }

        bl::Texture image = std::move(download.image);
        const std::string& error = download.error;
        if (!error.empty()) DebugLog("IAS Image (" + which + ") Error: " + error);
        if (!NeedToRewrite && !image) {
            // Bytes that do not decode make the file as unreadable as a failed read.
            DebugLog("IAS Image (" + which + ") is corrupt and will be deleted!");
            fs::remove(LocalName, ec);
            file_failed = true;
            continue;
        }
        if (NeedToRewrite) {
            // Only a good image is written: a failed download must not replace
            // a cached file with nothing.
            if (image && !LocalName.empty()) {
                DebugLog("IAS Image (" + which + ") WritingAllBytes!");
                std::string why;
                if (!write_all_bytes(LocalName, download.bytes, why)) {
                    engine().log().write("IAS Image (" + which + ") could not be cached: " + why);
                }
            }
        } else {
            DebugLog("IAS Image (" + which + ") SettingLastWriteTime!");
            fs::last_write_time(LocalName, fs::file_time_type::clock::now(), ec);
            if (ec) {
                DebugLog("IAS Image (" + which +
                         ") File IO Exception with set last write time: " + ec.message());
            }
        }
        SetCachedTexture(base, IASTimeStamp, image);
        *result = std::move(image);
        co_return;
    }
}

void IAS_Manager::CleanOldCacheData() {
    CacheCleanedThisSession = true;
    DebugLog("Cleaning old cache data!");
    const fs::path dir = cache_directory();
    if (dir.empty()) {
        DebugLog("Application data path was null or empty!");
        return;
    }
    if (promo::clean_cache_folder(dir, fs::file_time_type::clock::now(), kCacheLifetime) == 0)
        DebugLog("No files found in data directory! (Probably a clean install)");
}
