// Feeds arbitrary bytes to the image decoder, as a downloaded or cached banner
// reaches it, under the default limits and under a banner's: whatever the
// bytes, the decoder returns an image within the limits or a reason, and
// never takes more than the limits allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/image/image_decode.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void decode_within(std::span<const std::uint8_t> bytes, const bl::DecodeLimits& limits) {
    const bl::DecodedImage d = bl::decode_image(bytes, limits);
    check(!d.image == !d.error.empty());
    if (!d.image) return;
    check(d.image->width > 0 && d.image->height > 0);
    check(d.image->width <= limits.max_side && d.image->height <= limits.max_side);
    const auto pixels =
        static_cast<std::uint64_t>(d.image->width) * static_cast<std::uint64_t>(d.image->height);
    check(pixels <= limits.max_pixels);
    check(d.image->rgba.size() == pixels * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    decode_within(bytes, bl::DecodeLimits{});
    bl::DecodeLimits banner;
    banner.max_side = 2048;
    banner.max_pixels = 256 * 256;
    banner.max_work = 256 * 256 * 8;
    decode_within(bytes, banner);
    return 0;
}
