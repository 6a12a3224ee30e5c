#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/assets.h"

namespace bl {

/// Largest accepted width or height, in pixels. Larger headers are refused
/// before any pixel memory is allocated (a hostile header can claim gigabytes).
inline constexpr int max_image_side = 8192;

/// The outcome of a decode: an image, or else a text saying why there is none.
struct DecodedImage {
    Texture image;      ///< 8-bit RGBA; empty on failure
    std::string error;  ///< empty on success
};

/// Decodes PNG or JPEG bytes into 8-bit RGBA. Other formats, broken data and
/// images wider or taller than `max_side` pixels are refused with an error text.
DecodedImage decode_image(std::span<const std::uint8_t> bytes, int max_side = max_image_side);

/// Encodes RGBA pixels as PNG bytes; empty when the image is empty or its pixel
/// buffer does not match width × height × 4.
std::vector<std::uint8_t> encode_png(const ImageData& image);

}  // namespace bl
