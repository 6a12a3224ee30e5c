/*
 * Passes a file's path and bytes to the page's `blStore`, silently doing nothing where the page
 * has none.
 */
#include <emscripten.h>

#include "platform/web/browser_files.h"

namespace bl {

namespace {
// clang-format off
EM_JS(void, bl_files_put, (const char* path, const char* bytes, int length), {
    if (Module["blStore"]) Module["blStore"].put("files", UTF8ToString(path), HEAPU8.slice(bytes, bytes + length));
});
// clang-format on
}  // namespace

void keep_in_browser_store(const std::filesystem::path& path, const std::string& bytes) {
    // The length goes along since the bytes may hold zeros; `slice` copies them, so `bytes` need
    // not outlive the call.
    bl_files_put(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace bl
