#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bl {

/// Decoded pixels, 8-bit RGBA, rows top to bottom.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
/// An image shared by whoever shows it; empty means none.
using Texture = std::shared_ptr<const ImageData>;

/// A blank (fully white, opaque) image of the given size.
Texture make_blank_texture(int width, int height);

/// A sound: a name for logs and the console, mono samples for the mixer.
struct ClipData {
    std::string name;
    int sample_rate = 22050;
    std::vector<float> samples;
};
/// An audio clip shared by its sources; empty means none.
using AudioClip = std::shared_ptr<const ClipData>;

/// A clip with a name and no samples (the desktop front end synthesises sound by name).
AudioClip make_clip(std::string name);

/// RGBA, each 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace bl
