#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/desktop/gl_objects.h"
#include "platform/engine/assets.h"

namespace desktop {

/// OpenGL textures of the images the UI shows, uploaded once per image and
/// dropped when nobody holds the image any more or it went unused a while.
class TextureCache {
public:
    /// The texture of `image`, uploading it the first time it is seen; 0 for none.
    GLuint get(const bl::Texture& image);
    /// Ends a frame: forgets textures whose images are gone or unused for a while.
    void end_frame();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const bl::ImageData> image;
        GlTexture texture;
        std::uint64_t used = 0;
    };
    std::unordered_map<const bl::ImageData*, Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace desktop
