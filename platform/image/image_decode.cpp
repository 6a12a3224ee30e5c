#include "platform/image/image_decode.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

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

}  // namespace

DecodedImage decode_image(std::span<const std::uint8_t> bytes, int max_side) {
    if (bytes.empty()) return {nullptr, "image data is empty"};
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return {nullptr, "image data is too large"};
    if (!is_png_or_jpeg(bytes)) return {nullptr, "image data is neither PNG nor JPEG"};

    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        return {nullptr, failure_text("image header is unreadable")};
    }
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
        return {nullptr, "image dimensions " + std::to_string(width) + "x" + std::to_string(height) +
                             " exceed the limit of " + std::to_string(max_side) + " per side"};
    }

    std::unique_ptr<stbi_uc, StbiFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, STBI_rgb_alpha));
    if (!pixels) return {nullptr, failure_text("image does not decode")};
    // The header was read twice; a second answer that disagrees is not trusted.
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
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
