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

// Walks the markers: every segment must fit in the bytes there, the frame
// header says the size, and each start of scan is one more pass over every
// pixel (what a progressive file of empty scans is made of). The decoder
// reads a table that a scan names but the file never defined from memory it
// never set, so every scan's tables must have been defined before it.
Shape jpeg_shape(std::span<const std::uint8_t> b, const DecodeLimits& limits) {
    Shape shape;
    shape.passes = 0;
    auto fail = [&](std::string why) {
        shape.error = std::move(why);
        return shape;
    };
    struct Component {
        std::uint8_t id;
        std::uint8_t quant;
    };
    std::vector<Component> components;
    bool frame = false, progressive = false;
    bool dc[4] = {}, ac[4] = {}, quant[4] = {};
    std::size_t at = 2;
    for (;;) {
        if (at >= b.size() || b[at] != 0xFF) return fail("the JPEG ends or breaks before its end marker");
        while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
        if (at >= b.size()) return fail("the JPEG ends inside a marker");
        const std::uint8_t marker = b[at++];
        if (marker == 0xD9) break;                                           // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (marker == 0xD8 || marker == 0x00) return fail("the JPEG holds a misplaced marker");
        if (b.size() - at < 2) return fail("the JPEG ends inside a segment");
        const std::uint32_t length = be16(b, at);
        if (length < 2 || length > b.size() - at)
            return fail(too_small("a JPEG segment", length, b.size() - at));
        const auto seg = b.subspan(at + 2, length - 2);  // the segment after its length
        if (marker == 0xC4) {                            // Huffman tables
            for (std::size_t p = 0; p < seg.size();) {
                const unsigned kind = seg[p] >> 4, slot = seg[p] & 15;
                if (kind > 1 || slot > 3 || seg.size() - p < 17)
                    return fail("the JPEG has a bad Huffman table");
                std::size_t count = 0;
                for (std::size_t i = 1; i <= 16; ++i) count += seg[p + i];
                if (count > 256 || seg.size() - p - 17 < count)
                    return fail("the JPEG has a bad Huffman table");
                (kind == 0 ? dc : ac)[slot] = true;
                p += 17 + count;
            }
        } else if (marker == 0xDB) {  // quantisation tables
            for (std::size_t p = 0; p < seg.size();) {
                const unsigned precision = seg[p] >> 4, slot = seg[p] & 15;
                const std::size_t size = 1 + 64 * (precision + 1);
                if (precision > 1 || slot > 3 || seg.size() - p < size)
                    return fail("the JPEG has a bad quantisation table");
                quant[slot] = true;
                p += size;
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {  // frame header
            // Baseline, extended and progressive Huffman coding; the decoder has no other.
            if (marker > 0xC2) return fail("the JPEG is of a kind that is not decoded");
            if (frame) return fail("the JPEG has a second frame header");
            if (seg.size() < 6 || seg[0] != 8) return fail("the JPEG's frame header is bad");
            frame = true;
            progressive = marker == 0xC2;
            shape.height = be16(seg, 1);
            shape.width = be16(seg, 3);
            const std::size_t n = seg[5];
            if ((n != 1 && n != 3 && n != 4) || seg.size() != 6 + 3 * n)
                return fail("the JPEG's frame header is bad");
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t h = seg[6 + 3 * i + 1] >> 4, v = seg[6 + 3 * i + 1] & 15,
                                   q = seg[6 + 3 * i + 2];
                if (h < 1 || h > 4 || v < 1 || v > 4 || q > 3) return fail("the JPEG's frame header is bad");
                components.push_back({seg[6 + 3 * i], q});
            }
        } else if (marker == 0xDA) {  // start of scan: its coded data runs to the next marker
            if (!frame) return fail("the JPEG has a scan before its frame header");
            if (++shape.passes > static_cast<std::uint64_t>(limits.max_jpeg_scans))
                return fail("the JPEG has more than " + std::to_string(limits.max_jpeg_scans) + " scans");
            const std::size_t n = seg.empty() ? 0 : seg[0];
            if (n < 1 || n > components.size() || seg.size() != 4 + 2 * n)
                return fail("the JPEG has a bad scan header");
            const unsigned start = seg[1 + 2 * n], high = seg[3 + 2 * n] >> 4;
            if (progressive && start > 0 && n != 1) return fail("the JPEG has a bad scan header");
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t id = seg[1 + 2 * i], td = seg[2 + 2 * i] >> 4, ta = seg[2 + 2 * i] & 15;
                const Component* c = nullptr;
                for (const Component& k : components)
                    if (k.id == id) c = &k;
                if (!c || td > 3 || ta > 3) return fail("the JPEG has a bad scan header");
                const bool needs_dc = progressive ? start == 0 && high == 0 : true;
                const bool needs_ac = progressive ? start > 0 : true;
                if ((needs_dc && !dc[td]) || (needs_ac && !ac[ta]) || !quant[c->quant])
                    return fail("the JPEG's scan uses a table it never defined");
            }
            at += length;
            while (at + 1 < b.size() &&
                   !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
                ++at;
            continue;
        }
        at += length;
    }
    if (!frame) return fail("the JPEG has no frame header");
    if (shape.passes == 0) return fail("the JPEG has no scan");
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
