#pragma once

#include <memory>
#include <string>

#include "app/desktop/ui_renderer.h"

struct ImFont;
struct SDL_Window;
union SDL_Event;

namespace desktop {

/// Dear ImGui for the life of the object: its context, the SDL back end and
/// the game's own renderer, the game's look and its fonts.
class Gui {
public:
    Gui(SDL_Window* window, void* gl_context);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// Feeds an event to ImGui; true when ImGui wants the pointer (an overlay
    /// window such as the help is under it).
    bool handle(const SDL_Event& e);
    /// Starts a frame for a frame buffer of `width` x `height` pixels.
    void begin_frame(int width, int height);
    /// Ends the frame and draws it into the bound frame buffer.
    void end_frame();

    /// The text font nearest above `pixels` tall, for ImDrawList::AddText.
    ImFont* font_for(float pixels) const;
    /// Where the fonts came from (a system font, or ImGui's own).
    const std::string& font_source() const { return font_source_; }

private:
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
    std::string font_source_;
    bool sdl_ready_ = false;
    std::unique_ptr<UiRenderer> renderer_;
};

}  // namespace desktop
