// Hostile images are refused from their structure, before the decoder runs:
// chunk and segment lengths past the bytes that are there, compressed data
// that inflates past its image, progressive JPEGs of thousands of scans, and
// sizes or passes beyond the limits. Sound images at the limits still decode.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/image_decode.h"

// stb's own deflate, which libstb exports without declaring it.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace bl {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

/// A PNG chunk; the checksum is not checked by the decoder, so it is zero.
void chunk(Bytes& png, const char* type, const Bytes& data, std::uint32_t claimed_length) {
    put32(png, claimed_length);
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, 0);
}
void chunk(Bytes& png, const char* type, const Bytes& data) {
    chunk(png, type, data, static_cast<std::uint32_t>(data.size()));
}

Bytes deflate(const Bytes& raw) {
    int length = 0;
    unsigned char* z =
        stbi_zlib_compress(const_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()), &length, 5);
    Bytes out(z, z + length);
    std::free(z);
    return out;
}

/// A PNG of `width` × `height` whose image data is `raw` (filter bytes included).
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
          std::uint8_t interlace, const Bytes& raw) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colour, 0, 0, interlace});
    chunk(b, "IHDR", header);
    chunk(b, "IDAT", deflate(raw));
    chunk(b, "IEND", {});
    return b;
}

/// A progressive JPEG header (one grey component, its tables) followed by `scans` empty scans.
Bytes progressive_jpeg(std::uint16_t side, int scans) {
    Bytes b = {0xFF, 0xD8};
    // Quantisation table 0, all ones; Huffman DC table 0 with a single code.
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Start of frame, progressive: precision 8, height, width, one component (id 1, 1x1, table 0).
    b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x0B, 0x08, static_cast<std::uint8_t>(side >> 8),
                       static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side >> 8),
                       static_cast<std::uint8_t>(side), 0x01, 0x01, 0x11, 0x00});
    for (int i = 0; i < scans; ++i)
        b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

TEST(ImageLimits, ALengthPastTheBytesThereIsRefusedBeforeAnythingIsReserved) {
    // A few bytes whose image data chunk claims 2 GB.
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, 1);
    put32(header, 1);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(b, "IHDR", header);
    chunk(b, "IDAT", Bytes(20, 0), 0x7FFFFFF0u);
    const DecodedImage d = decode_image(b);
    EXPECT_FALSE(d.image);
    EXPECT_NE(d.error.find("claims 2147483632 bytes"), std::string::npos) << d.error;

    Bytes jpeg = progressive_jpeg(16, 1);
    jpeg[5] = 0xF0;  // the quantisation table claims 61 KB
    EXPECT_NE(decode_image(jpeg).error.find("claims"), std::string::npos) << decode_image(jpeg).error;
}

TEST(ImageLimits, CompressedDataThatInflatesPastItsImageIsRefused) {
    // 16 x 16 grey is 272 bytes of image data; these are 8 MB of zeros.
    const Bytes bomb = png(16, 16, 8, 0, 0, Bytes(8u << 20, 0));
    ASSERT_LT(bomb.size(), 128u * 1024);
    const DecodedImage d = decode_image(bomb);
    EXPECT_FALSE(d.image);
    EXPECT_NE(d.error.find("inflates to more than its 272 bytes"), std::string::npos) << d.error;
}

TEST(ImageLimits, AProgressiveJpegOfThousandsOfScansIsRefused) {
    const DecodedImage d = decode_image(progressive_jpeg(2048, 10000));
    EXPECT_FALSE(d.image);
    EXPECT_NE(d.error.find("more than 64 scans"), std::string::npos) << d.error;
    // Fewer scans, but too many for a picture this size.
    DecodeLimits limits;
    limits.max_work = 2048u * 2048u * 8u;
    EXPECT_NE(decode_image(progressive_jpeg(2048, 20), limits).error.find("more decoding work"),
              std::string::npos);
}

TEST(ImageLimits, AScanThatNamesATableTheFileNeverDefinedIsRefused) {
    // Found by the image fuzzer: the decoder read its undefined AC table from
    // memory it never set, and crashed.
    Bytes crash = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x40, 0x04, 0x41, 0x01, 0x01,
                   0x11, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x0A, 0x0A, 0xD1, 0xC1};
    crash.insert(crash.end(), 90, 0x87);
    crash.insert(crash.end(), {0xDE, 0x87, 0x87, 0x87, 0xFF, 0xD9});
    const DecodedImage d = decode_image(crash);
    EXPECT_FALSE(d.image);
    EXPECT_EQ(d.error, "the JPEG's scan uses a table it never defined");
}

TEST(ImageLimits, SixteenBitAndInterlacedImagesDecodeWithinTheLimitsAndCountDouble) {
    // 64 x 64, 16-bit grey and alpha: every row a filter byte and 64 x 4 bytes.
    Bytes raw16;
    for (int y = 0; y < 64; ++y) {
        raw16.push_back(0);
        for (int x = 0; x < 64 * 4; ++x) raw16.push_back(static_cast<std::uint8_t>(x));
    }
    const DecodedImage deep = decode_image(png(64, 64, 16, 4, 0, raw16));
    ASSERT_TRUE(deep.image) << deep.error;
    EXPECT_EQ(deep.image->width, 64);

    // Interlaced 8 x 8 grey: seven passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4 and 8x4 pixels.
    const DecodedImage laced = decode_image(png(8, 8, 8, 0, 1, Bytes(2 + 2 + 3 + 6 + 10 + 20 + 36, 0)));
    EXPECT_TRUE(laced.image) << laced.error;

    DecodeLimits limits;
    limits.max_work = 64u * 64u;  // one pass over every pixel
    EXPECT_NE(decode_image(png(64, 64, 16, 4, 0, raw16), limits).error.find("2 passes"), std::string::npos);
    EXPECT_TRUE(decode_image(png(64, 64, 8, 0, 0, Bytes(64 * 65, 0)), limits).image);
}

TEST(ImageLimits, PixelsBeyondTheLimitAreRefusedFromTheHeader) {
    DecodeLimits limits;
    limits.max_pixels = 100;
    const DecodedImage d = decode_image(png(11, 10, 8, 0, 0, Bytes(10 * 12, 0)), limits);
    EXPECT_NE(d.error.find("exceeds the limit of 100 pixels"), std::string::npos) << d.error;
}

TEST(ImageLimits, GifAndOtherFormatsAreNotDecodedAtAll) {
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a',  1, 0, 1, 0,   0x80, 0, 0,   0, 0,
                       0,   255, 255, 255, '!', 0xF9, 4, 1, 0, 0,   0,    0, ',', 0, 0,
                       0,   0,   1,   0,   1,   0,    0, 2, 2, 'D', 1,    0, ';'};
    EXPECT_EQ(decode_image(gif).error, "image data is neither PNG nor JPEG");
}

}  // namespace
}  // namespace bl
