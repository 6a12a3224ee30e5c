#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// Names and places of the cached banner files.
namespace promo {

/// The subdirectory of the persistent data directory that holds the cached
/// banner files. The cache writes nothing outside it and deletes nothing in it
/// that `is_cache_file_name` does not recognise.
inline constexpr std::string_view banner_cache_dir = "ias_banner_cache";

/// A cached banner file's name, made from a base URL that comes from the feed
/// and so may hold anything ("..", separators, percent escapes, NUL, any length).
struct CacheFileName {
    std::string stem;       ///< the URL's file name without extension, letters, digits, "-" and "_" only
    std::string extension;  ///< with its leading dot; empty when the URL's name has none
    std::string full;       ///< stem "_" hash "_" timestamp extension
};

/// The cached banner file of `base_url` at `timestamp`. The stem keeps at most
/// 48 characters ("banner" when none are left), the extension at most 8
/// letters or digits; 16 hex digits of a hash of the whole base URL keep
/// different URLs with the same file name apart. A new timestamp gives a new name.
CacheFileName cache_file_name(std::string_view base_url, int timestamp);

/// Whether `name` has the shape of a name made by `cache_file_name`, or of
/// such a name followed by ".part" (a write in progress).
bool is_cache_file_name(std::string_view name);

/// The "file://" URL of an absolute path, every byte but letters, digits and
/// "/._~-" percent-encoded (a data directory may hold blanks, "#" or "%").
std::string file_url(const std::filesystem::path& absolute);

/// The cleanup's pass over the cache directory `dir`: every regular file at
/// its top level whose name `is_cache_file_name` knows and whose last write
/// is `lifetime` or more before `now` is deleted. Sub-directories are not
/// entered, links (to anything) and other files are left alone. Returns the
/// number of regular files found there, whatever their names.
std::size_t clean_cache_folder(const std::filesystem::path& dir, std::filesystem::file_time_type now,
                               std::filesystem::file_time_type::duration lifetime);

}  // namespace promo
