#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/gl_objects.h"
#include "platform/engine/assets.h"

namespace desktop {

/// A frame buffer of its own (colour and depth) for renders that are read
/// back rather than shown: the screenshot.
class OffscreenTarget {
public:
    /// Null with `why` when the driver refuses the frame buffer.
    static std::unique_ptr<OffscreenTarget> create(int width, int height, std::string& why);
    void bind() const;
    /// The pixels drawn, rows top to bottom, 8-bit RGBA.
    bl::ImageData read() const;
    int width() const { return width_; }
    int height() const { return height_; }

    struct Key {
        explicit Key() = default;
    };
    OffscreenTarget(Key, int w, int h) : width_(w), height_(h) {}

private:
    int width_, height_;
    GlFramebuffer fbo_;
    GlRenderbuffer color_, depth_;
};

}  // namespace desktop
