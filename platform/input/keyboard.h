#pragma once

#include <bitset>
#include <optional>
#include <string_view>

namespace bl {

/// Key codes: printable keys by their lower-case character ('a' is 97, '1' is
/// 49), Escape 27; arrow keys and a few others above 255.
namespace key {
inline constexpr int Tab = 9;
inline constexpr int Escape = 27;
inline constexpr int Return = 13;
inline constexpr int Space = 32;
inline constexpr int Up = 273;
inline constexpr int Down = 274;
inline constexpr int Right = 275;
inline constexpr int Left = 276;
inline constexpr int F1 = 282;  ///< F1 to F12 are 282 to 293
inline constexpr int F11 = 292;
}  // namespace key

/// The key code of a console key name: "Escape", a letter (either case), a
/// digit, "Return" (or "Enter"), "Tab", "Space", "Up", "Down", "Left",
/// "Right", or "F1" to "F12".
std::optional<int> key_code(std::string_view name);

/// Keyboard state as the frame sees it: keys held, and keys that went down in this frame.
class Keyboard {
public:
    static constexpr int kKeys = 512;

    bool held(int code) const { return valid(code) && held_[code]; }
    bool went_down(int code) const { return valid(code) && down_[code]; }

    void press(int code) {
        if (!valid(code)) return;
        if (!held_[code]) down_[code] = true;
        held_[code] = true;
    }
    void release(int code) {
        if (valid(code)) held_[code] = false;
    }
    /// Called after each frame: went-down edges last one frame.
    void end_frame() { down_.reset(); }

private:
    static bool valid(int code) { return code >= 0 && code < kKeys; }
    std::bitset<kKeys> held_;
    std::bitset<kKeys> down_;
};

}  // namespace bl
