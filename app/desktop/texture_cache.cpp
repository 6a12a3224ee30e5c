#include "app/desktop/texture_cache.h"

namespace desktop {

namespace {
constexpr std::uint64_t kUnusedFrames = 600;
}

GLuint TextureCache::get(const bl::Texture& image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        return 0;
    auto it = entries_.find(image.get());
    // The same address may now hold another image: the weak pointer tells.
    if (it != entries_.end() && it->second.image.lock() != image) {
        entries_.erase(it);
        it = entries_.end();
    }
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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image->rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        it = entries_.emplace(image.get(), std::move(e)).first;
    }
    it->second.used = frame_;
    return it->second.texture.get();
}

void TextureCache::end_frame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.image.expired() || frame_ - it->second.used > kUnusedFrames) it = entries_.erase(it);
        else ++it;
    }
}

}  // namespace desktop
