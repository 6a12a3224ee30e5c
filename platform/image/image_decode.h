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

/// What one decode may cost. The header and the structure of the file are
/// checked against these before the decoder runs, so that a few kilobytes
/// cannot make it take seconds or reserve gigabytes.
struct DecodeLimits {
    int max_side = max_image_side;                 ///< pixels, width or height
    std::uint64_t max_pixels = 4096ull * 4096ull;  ///< width × height
    /// Scans of a progressive JPEG: each is a pass over every pixel, and
    /// encoders use about ten.
    int max_jpeg_scans = 64;
    /// Pixels × passes over them (JPEG scans; PNG samples of 16 bits and
    /// interlacing count double).
    std::uint64_t max_work = 1ull << 28;
};

/// The outcome of a decode: an image, or else a text saying why there is none.
struct DecodedImage {
    Texture image;      ///< 8-bit RGBA; empty on failure
    std::string error;  ///< empty on success
};

/// Decodes PNG or JPEG bytes into 8-bit RGBA. Other formats, broken data and
/// images beyond `limits` are refused with an error text. Takes as long as the
/// limits allow: call it off the frame (`Background`).
DecodedImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
/// The same with the default limits but `max_side`.
inline DecodedImage decode_image(std::span<const std::uint8_t> bytes, int max_side) {
    DecodeLimits limits;
    limits.max_side = max_side;
    return decode_image(bytes, limits);
}

/// Encodes RGBA pixels as PNG bytes; empty when the image is empty or its pixel
/// buffer does not match width × height × 4.
std::vector<std::uint8_t> encode_png(const ImageData& image);

}  // namespace bl
