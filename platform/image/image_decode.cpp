#include "platform/image/image_decode.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string_view>

namespace bl {

namespace {

struct StbiFree {
    void operator()(stbi_uc* p) const noexcept { stbi_image_free(p); }
};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// stb_image also reads BMP, GIF, PSD, TGA, HDR, PIC and PNM; downloaded banners
// are only ever PNG or JPEG, so the other decoders stay out of reach.
bool is_png_or_jpeg(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::array<std::uint8_t, 3> jpeg = {0xFF, 0xD8, 0xFF};
    return starts_with(bytes, png) || starts_with(bytes, jpeg);
}

std::string failure_text(const char* what) {
    const char* reason = stbi_failure_reason();
    std::string text = what;
    if (reason != nullptr && *reason != '\0') {
        text += ": ";
        text += reason;
    }
    return text;
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 8 | static_cast<std::uint32_t>(b[at + 1]);
}

/// What the structure of a file says before any decoding: its size in
/// pixels, and the passes a decoder makes over them.
struct Shape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t passes = 1;
    std::string error;
};

// Why the size or the passes of an image are beyond the limits; empty when not.
std::string limit_error(const Shape& shape, const DecodeLimits& limits) {
    const std::uint64_t w = shape.width, h = shape.height;
    const auto max_side = static_cast<std::uint64_t>(limits.max_side);
    if (w == 0 || h == 0 || w > max_side || h > max_side)
        return "image dimensions " + std::to_string(w) + "x" + std::to_string(h) + " exceed the limit of " +
               std::to_string(limits.max_side) + " per side";
    if (w * h > limits.max_pixels)
        return "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels exceeds the limit of " +
               std::to_string(limits.max_pixels) + " pixels";
    if (w * h * shape.passes > limits.max_work)
        return "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels in " +
               std::to_string(shape.passes) + " passes is more decoding work than allowed";
    return {};
}

std::string too_small(const std::string& what, std::uint64_t claimed, std::size_t there) {
    return what + " claims " + std::to_string(claimed) + " bytes, only " + std::to_string(there) +
           " are there";
}

// Bytes of filtered image data that a PNG's compressed stream must inflate to
// (rows of samples, each with its filter byte; every Adam7 pass of its own).
std::uint64_t png_raw_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t bits_per_pixel,
                            bool interlaced) {
    auto rows = [&](std::uint64_t w, std::uint64_t h) {
        if (w == 0 || h == 0) return std::uint64_t{0};
        return h * (1 + (w * bits_per_pixel + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    static constexpr int start_x[7] = {0, 4, 0, 2, 0, 1, 0}, start_y[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int step_x[7] = {8, 8, 4, 4, 2, 2, 1}, step_y[7] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const std::uint64_t w = width > static_cast<std::uint64_t>(start_x[p])
                                    ? (width - static_cast<std::uint64_t>(start_x[p]) + step_x[p] - 1) /
                                          static_cast<std::uint64_t>(step_x[p])
                                    : 0;
        const std::uint64_t h = height > static_cast<std::uint64_t>(start_y[p])
                                    ? (height - static_cast<std::uint64_t>(start_y[p]) + step_y[p] - 1) /
                                          static_cast<std::uint64_t>(step_y[p])
                                    : 0;
        total += rows(w, h);
    }
    return total;
}

// Walks the chunks: every length must fit in the bytes that are there (the
// decoder reserves what a length claims before it reads), the compressed
// data must inflate to no more than the image holds, and the header says
// the size and the passes.
Shape png_shape(std::span<const std::uint8_t> b, const DecodeLimits& limits) {
    Shape shape;
    std::size_t at = 8;
    bool header = false, end = false, interlaced = false;
    std::uint64_t bits_per_pixel = 0;
    std::vector<std::uint8_t> compressed;
    while (!end) {
        if (b.size() - at < 12) {
            shape.error = "the PNG ends inside a chunk";
            return shape;
        }
        const std::uint32_t length = be32(b, at);
        const std::uint32_t type = be32(b, at + 4);
        const std::size_t left = b.size() - at - 12;
        if (length > left) {
            shape.error = too_small("a PNG chunk", length, left);
            return shape;
        }
        const auto data = b.subspan(at + 8, length);
        if (!header) {
            if (type != 0x49484452u || length != 13) {  // IHDR
                shape.error = "the PNG does not start with its header";
                return shape;
            }
            header = true;
            shape.width = be32(data, 0);
            shape.height = be32(data, 4);
            const std::uint32_t depth = data[8], colour = data[9];
            interlaced = data[12] == 1;
            const std::uint32_t samples = colour == 0   ? 1
                                          : colour == 2 ? 3
                                          : colour == 3 ? 1
                                          : colour == 4 ? 2
                                                        : 4;
            bits_per_pixel = static_cast<std::uint64_t>(samples) * depth;
            shape.passes = (depth == 16 ? 2 : 1) * (interlaced ? 2 : 1);
        } else if (type == 0x49444154u) {  // IDAT
            compressed.insert(compressed.end(), data.begin(), data.end());
        } else if (type == 0x43674249u) {  // CgBI: Apple's variant, no zlib header
            shape.error = "the PNG is of Apple's own variant";
            return shape;
        } else if (type == 0x49454e44u) {  // IEND
            end = true;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    if (!limit_error(shape, limits).empty()) return shape;  // refused by the caller, before any inflating
    // A few bytes of compressed data can stand for gigabytes: inflate into a
    // buffer the size of the image data, which a stream that holds more
    // overflows (and fails) instead of growing.
    const std::uint64_t raw = png_raw_bytes(shape.width, shape.height, bits_per_pixel, interlaced);
    if (raw == 0 || raw > static_cast<std::uint64_t>(INT_MAX) - 1 || compressed.size() > INT_MAX) {
        shape.error = "the PNG's image data is too large";
        return shape;
    }
    std::vector<char> inflated(static_cast<std::size_t>(raw) + 1);
    const int got = stbi_zlib_decode_buffer(inflated.data(), static_cast<int>(inflated.size()),
                                            reinterpret_cast<const char*>(compressed.data()),
                                            static_cast<int>(compressed.size()));
    if (got < 0 || static_cast<std::uint64_t>(got) > raw) {
        shape.error = got < 0 && std::string_view(stbi_failure_reason() ? stbi_failure_reason() : "") !=
                                     "output buffer limit"
                          ? failure_text("the PNG's compressed data is broken")
                          : "the PNG's compressed data inflates to more than its " + std::to_string(raw) +
                                " bytes of image";
    }
    return shape;
}

bool is_sof(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Walks the markers: every segment must fit in the bytes there, the frame
// header says the size, and each start of scan is one more pass over every
// pixel (what a progressive file of empty scans is made of).
Shape jpeg_shape(std::span<const std::uint8_t> b, const DecodeLimits& limits) {
    Shape shape;
    shape.passes = 0;
    std::size_t at = 2;
    bool frame = false;
    for (;;) {
        if (at >= b.size() || b[at] != 0xFF) {
            shape.error = "the JPEG ends or breaks before its end marker";
            return shape;
        }
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) {
            shape.error = "the JPEG ends inside a marker";
            return shape;
        }
        const std::uint8_t marker = b[at++];
        if (marker == 0xD9) break;                                           // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (marker == 0xD8 || marker == 0x00) {
            shape.error = "the JPEG holds a misplaced marker";
            return shape;
        }
        if (b.size() - at < 2) {
            shape.error = "the JPEG ends inside a segment";
            return shape;
        }
        const std::uint32_t length = be16(b, at);
        if (length < 2 || length > b.size() - at) {
            shape.error = too_small("a JPEG segment", length, b.size() - at);
            return shape;
        }
        if (is_sof(marker)) {
            if (length < 8) {
                shape.error = "the JPEG's frame header is short";
                return shape;
            }
            frame = true;
            shape.height = be16(b, at + 3);
            shape.width = be16(b, at + 5);
        }
        at += length;
        if (marker == 0xDA) {  // start of scan: its coded data runs to the next marker
            if (++shape.passes > static_cast<std::uint64_t>(limits.max_jpeg_scans)) {
                shape.error = "the JPEG has more than " + std::to_string(limits.max_jpeg_scans) + " scans";
                return shape;
            }
            while (at + 1 < b.size() &&
                   !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
                ++at;
        }
    }
    if (!frame) shape.error = "the JPEG has no frame header";
    if (shape.passes == 0 && shape.error.empty()) shape.error = "the JPEG has no scan";
    return shape;
}

}  // namespace

DecodedImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    if (bytes.empty()) return {nullptr, "image data is empty"};
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {nullptr, "image data is too large"};
    if (!is_png_or_jpeg(bytes)) return {nullptr, "image data is neither PNG nor JPEG"};

    const bool png = bytes[0] == 0x89;
    const Shape shape = png ? png_shape(bytes, limits) : jpeg_shape(bytes, limits);
    if (!shape.error.empty()) return {nullptr, shape.error};
    if (std::string e = limit_error(shape, limits); !e.empty()) return {nullptr, e};

    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        return {nullptr, failure_text("image header is unreadable")};
    }
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) != shape.width ||
        static_cast<std::uint32_t>(height) != shape.height) {
        return {nullptr, "image dimensions disagree within the file"};
    }

    std::unique_ptr<stbi_uc, StbiFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, STBI_rgb_alpha));
    if (!pixels) return {nullptr, failure_text("image does not decode")};
    // The header was read twice; a second answer that disagrees is not trusted.
    if (static_cast<std::uint32_t>(width) != shape.width ||
        static_cast<std::uint32_t>(height) != shape.height) {
        return {nullptr, "image dimensions changed while decoding"};
    }

    auto image = std::make_shared<ImageData>();
    image->width = width;
    image->height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image->rgba.assign(pixels.get(), pixels.get() + size);
    return {std::move(image), {}};
}

std::vector<std::uint8_t> encode_png(const ImageData& image) {
    std::vector<std::uint8_t> out;
    if (image.width <= 0 || image.height <= 0) return out;
    if (image.width > INT_MAX / 4) return out;
    const std::size_t expected =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.rgba.size() != expected) return out;

    auto append = [](void* context, void* data, int size) {
        auto* sink = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* first = static_cast<const std::uint8_t*>(data);
        sink->insert(sink->end(), first, first + size);
    };
    if (stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0) {
        out.clear();
    }
    return out;
}

}  // namespace bl
