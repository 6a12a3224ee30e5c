/*
 * Builds images and clips that are filled in here and then shared as read-only data.
 */
#include "platform/engine/assets.h"

namespace bl {

Texture make_blank_texture(int width, int height) {
    auto img = std::make_shared<ImageData>();
    img->width = width;
    img->height = height;
    // Casting first keeps the product out of int arithmetic.
    img->rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    return img;
}

AudioClip make_clip(std::string name) {
    auto clip = std::make_shared<ClipData>();
    clip->name = std::move(name);
    return clip;
}

}  // namespace bl
