/*
 * Gives drawing a colour and depth store apart from the window and copies the result back as an
 * image. create() allocates and checks the frame buffer, bind() directs drawing to it, and read()
 * fetches the pixels. All three need a current OpenGL context.
 */
#include "app/desktop/offscreen_target.h"

#include <cstring>

namespace desktop {

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height, std::string& why) {
    auto t = std::make_unique<OffscreenTarget>(Key{}, width, height);
    GLuint ids[2] = {};
    glGenRenderbuffers(2, ids);
    t->color_ = GlRenderbuffer(ids[0]);
    t->depth_ = GlRenderbuffer(ids[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, ids[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, ids[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    t->fbo_ = GlFramebuffer(fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ids[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ids[1]);
    // The status is that of the bound frame buffer, so it is asked for before unbinding.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        why = "the off-screen frame buffer is incomplete (status " + std::to_string(status) + ")";
        return nullptr;
    }
    return t;
}

void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_.get()); }

// Leaves the read binding at 0 and the pack alignment at 1. Rows are swapped end for end: with a
// height of 3, output row 0 comes from row 2.
bl::ImageData OffscreenTarget::read() const {
    bl::ImageData img;
    img.width = width_;
    img.height = height_;
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(height_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    img.rgba.resize(flipped.size());
    // OpenGL reads bottom up.
    for (int y = 0; y < height_; ++y)
        std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * row,
                    flipped.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
    // Blending can leave any alpha in the buffer; forced to 255, the image is opaque wherever it
    // is viewed.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace desktop
