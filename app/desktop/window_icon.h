#pragma once

#include <cstdint>
#include <span>
#include <string>

struct SDL_Window;

namespace desktop {

/// The name the desktop knows the game by: its desktop entry, its icon and
/// its metadata carry it, and the window's class must match it for the
/// desktop to tie the window to its menu entry.
inline constexpr const char* app_id = BRISKLANE_APP_ID;

/// The game's icon as PNG bytes, compiled in from the icon the package
/// installs, so that no missing or damaged file can leave a window without it.
std::span<const std::uint8_t> window_icon_png();

/// Gives the window the game's icon. False with `why` when it cannot; the
/// window then keeps the system's default icon, and nothing else changes.
bool set_window_icon(SDL_Window* window, std::string& why);

}  // namespace desktop
