/*
 * Checks decode_image and encode_png against each other and against damaged or unwanted input.
 * Test images are made in memory, encoded to PNG or JPEG bytes, in some cases spoiled, and then
 * decoded. A refusal shows as a result without an image but with an error text, or as an empty
 * byte vector when encoding.
 */
#include "platform/image/image_decode.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <vector>

namespace bl {
namespace {

// The channels follow different rules, so swapped axes, swapped channels or a dropped alpha would
// show: pixel (4, 2) is 160, 120, 200, 251. Values past 255 wrap, as red does from x = 7 (280
// becomes 24), which is harmless here.
ImageData gradient(int width, int height) {
    ImageData image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.rgba.push_back(static_cast<std::uint8_t>(x * 40));
            image.rgba.push_back(static_cast<std::uint8_t>(y * 60));
            image.rgba.push_back(200);
            image.rgba.push_back(static_cast<std::uint8_t>(255 - x));
        }
    }
    return image;
}

std::vector<std::uint8_t> encode_jpeg(const ImageData& image) {
    std::vector<std::uint8_t> out;
    // stb hands over the file in pieces, so each call appends. The lambda captures nothing, as it
    // must to become a plain C function pointer; the output vector travels through the context
    // argument instead.
    auto append = [](void* context, void* data, int size) {
        auto* sink = static_cast<std::vector<std::uint8_t>*>(context);
        sink->insert(sink->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), 95);
    return out;
}

TEST(ImageDecode, PngRoundTripKeepsEveryPixel) {
    const ImageData original = gradient(5, 3);
    const auto png = encode_png(original);
    // An empty result is how encode_png reports failure.
    ASSERT_FALSE(png.empty());

    const DecodedImage decoded = decode_image(png);
    ASSERT_TRUE(decoded.image) << decoded.error;
    EXPECT_TRUE(decoded.error.empty());
    EXPECT_EQ(decoded.image->width, 5);
    EXPECT_EQ(decoded.image->height, 3);
    EXPECT_EQ(decoded.image->rgba, original.rgba);
}

TEST(ImageDecode, JpegDecodesToOpaqueRgba) {
    ImageData solid;
    solid.width = 16;
    solid.height = 8;
    for (int i = 0; i < 16 * 8; ++i) solid.rgba.insert(solid.rgba.end(), {200, 40, 40, 255});

    const DecodedImage decoded = decode_image(encode_jpeg(solid));
    ASSERT_TRUE(decoded.image) << decoded.error;
    EXPECT_EQ(decoded.image->width, 16);
    EXPECT_EQ(decoded.image->height, 8);
    // Checked with ASSERT, since the lines below index into the buffer.
    ASSERT_EQ(decoded.image->rgba.size(), 16u * 8u * 4u);
    // Lossy, but a flat colour survives within a few steps; alpha is opaque.
    EXPECT_NEAR(decoded.image->rgba[0], 200, 6);
    EXPECT_NEAR(decoded.image->rgba[1], 40, 6);
    EXPECT_EQ(decoded.image->rgba[3], 255);
}

struct BadImageCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> truncated_png() {
    auto png = encode_png(gradient(8, 8));
    // The half that is kept still starts with the PNG signature, so the refusal has to come from
    // the missing rest.
    png.resize(png.size() / 2);
    return png;
}

std::vector<std::uint8_t> bmp_header() {
    // A valid 1×1 24-bit BMP: stb_image could read it, but banners are PNG or JPEG only.
    return {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,   1, 0, 24,
            0,   0,   0,  0, 0, 4, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
}

TEST(ImageDecode, RefusesDataThatIsNoUsableImage) {
    const std::vector<BadImageCase> cases = {
        {"empty", {}},
        {"text", {'<', 'h', 't', 'm', 'l', '>'}},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"truncated png", truncated_png()},
        {"jpeg marker only", {0xFF, 0xD8, 0xFF}},
        {"bmp", bmp_header()},
    };
    for (const auto& c : cases) {
        // An error text is required as well as a missing image; the case name tells which row
        // failed.
        const DecodedImage decoded = decode_image(c.bytes);
        EXPECT_FALSE(decoded.image) << c.name;
        EXPECT_FALSE(decoded.error.empty()) << c.name;
    }
}

// Overwrites the IHDR width of a PNG (big-endian, right after the 8-byte
// signature, the chunk length and the chunk type).
std::vector<std::uint8_t> png_claiming_width(std::uint32_t width) {
    auto png = encode_png(gradient(2, 2));
    // The width 100000 is 0x000186A0, so these bytes become 00, 01, 86 and A0. The chunk's
    // checksum is left as it was, no longer matching.
    png[16] = static_cast<std::uint8_t>(width >> 24);
    png[17] = static_cast<std::uint8_t>(width >> 16);
    png[18] = static_cast<std::uint8_t>(width >> 8);
    png[19] = static_cast<std::uint8_t>(width);
    return png;
}

TEST(ImageDecode, RefusesAbsurdDimensionsBeforeDecoding) {
    const DecodedImage huge = decode_image(png_claiming_width(100000));
    EXPECT_FALSE(huge.image);
    // The height of 2 is untouched, and the message quotes the size the header claims.
    EXPECT_NE(huge.error.find("100000x2"), std::string::npos) << huge.error;

    // The limit is a parameter; a real image over a small limit is refused too.
    const DecodedImage small_limit = decode_image(encode_png(gradient(5, 3)), 4);
    // The same 5 by 3 image decodes under the default limit in the round-trip test, so only the
    // argument can cause this refusal.
    EXPECT_FALSE(small_limit.image);
    EXPECT_NE(small_limit.error.find("limit of 4"), std::string::npos) << small_limit.error;
}

TEST(ImageDecode, EncodePngRefusesInconsistentImages) {
    ImageData empty;
    EXPECT_TRUE(encode_png(empty).empty());

    ImageData short_buffer = gradient(4, 4);
    // Leaves 63 bytes where 4 x 4 pixels of 4 bytes need 64; encoding it regardless would read
    // past the end of the buffer.
    short_buffer.rgba.pop_back();
    EXPECT_TRUE(encode_png(short_buffer).empty());
}

}  // namespace
}  // namespace bl
