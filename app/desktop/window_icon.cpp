/*
 * Decodes the PNG compiled into the program and hands its pixels to SDL as the window's icon,
 * reporting a failure of either step through why.
 */
#include "app/desktop/window_icon.h"

#include <SDL.h>

#include <memory>

#include "platform/image/image_decode.h"

namespace desktop {

namespace {
// Made at configure time from dist/icons/brisklane-128.png.
constexpr std::uint8_t icon_png[] = {
#include "window_icon_png.inc"
};
}  // namespace

std::span<const std::uint8_t> window_icon_png() { return icon_png; }

bool set_window_icon(SDL_Window* window, std::string& why) {
    bl::DecodedImage decoded = bl::decode_image(window_icon_png(), 512);
    if (!decoded.image) {
        why = "the window icon does not decode: " + decoded.error;
        return false;
    }
    // The surface below points into these pixels, so decoded must outlive it; being declared
    // first, it is destroyed last. A row is width times 4 bytes, one each for red, green, blue and
    // alpha.
    const bl::ImageData& img = *decoded.image;
    // SDL only reads the pixels while setting the icon; the surface borrows them.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(img.rgba.data()), img.width, img.height,
                                           32, img.width * 4, SDL_PIXELFORMAT_RGBA32),
        &SDL_FreeSurface);
    if (!surface) {
        why = std::string("the window icon cannot be set: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowIcon(window, surface.get());
    return true;
}

}  // namespace desktop
