#pragma once

#include <array>
#include <string_view>

namespace game {

/// The control schemes "Controls" holds, by value, as their step buttons
/// name them: 0 on-screen buttons, 1 tilt, 2 the on-screen steering wheel.
inline constexpr std::array<std::string_view, 3> kControlLabels{"BUTTON", "TILT", "STEERING"};
inline constexpr int kLastControlScheme = static_cast<int>(kControlLabels.size()) - 1;

}  // namespace game
