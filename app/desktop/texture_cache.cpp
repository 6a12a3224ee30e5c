/*
 * Maps images to OpenGL textures, uploading an image when `get` first sees it and reusing the
 * texture afterwards. `get` stamps the entry with the current frame; `end_frame` advances that
 * counter and now and then drops entries that are stale or whose image has gone. Entries hold weak
 * pointers, so the cache keeps no image alive. Calls need a current OpenGL context.
 */
#include "app/desktop/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace desktop {

namespace {
constexpr std::uint64_t kUnusedFrames = 600;
constexpr int kMaxSide = 2048;  // pixels of the largest texture uploaded
}  // namespace

GLuint TextureCache::get(const bl::Texture& image) {
    // The size must match exactly, because the upload reads width * height * 4 bytes from the
    // vector.
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() !=
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        return 0;
    auto it = entries_.find(image.get());
    // The same address may now hold another image: the weak pointer tells.
    if (it != entries_.end() && it->second.image.lock() != image) {
        entries_.erase(it);
        it = entries_.end();
    }
    // Pixels are uploaded just here. Changing those of an image already cached has no effect on
    // its texture.
    if (it == entries_.end()) {
        Entry e;
        e.image = image;
        e.texture = make_texture();
        glBindTexture(GL_TEXTURE_2D, e.texture.get());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (image->width <= kMaxSide && image->height <= kMaxSide) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image->rgba.data());
        } else {
            // A huge image would stall the frame and eat memory for what is a
            // banner on screen: it goes up at a fraction of its size.
            const int step = (std::max(image->width, image->height) + kMaxSide - 1) / kMaxSide;
            const int w = (image->width + step - 1) / step, h = (image->height + step - 1) / step;
            std::vector<std::uint8_t> small(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Takes the top left pixel of each step x step block, without averaging. As w
                    // and h are rounded up, x * step and y * step stay inside the image: the last
                    // x above is 1666 * 3 = 4998.
                    const std::size_t from =
                        (static_cast<std::size_t>(y * step) * static_cast<std::size_t>(image->width) +
                         static_cast<std::size_t>(x * step)) *
                        4;
                    std::memcpy(&small[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(x)) *
                                       4],
                                &image->rgba[from], 4);
                }
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        it = entries_.emplace(image.get(), std::move(e)).first;
    }
    it->second.used = frame_;
    return it->second.texture.get();
}

void TextureCache::end_frame() {
    ++frame_;
    // Sweeps every 60 frames, so an unused texture goes 601 to 660 frames after its last `get`.
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.image.expired() || frame_ - it->second.used > kUnusedFrames) it = entries_.erase(it);
        else ++it;
    }
}

}  // namespace desktop
