#pragma once

#include <filesystem>

namespace bl {

/// What the device tells the game about itself outside Java calls: where the
/// app may keep files, and the screen's resolution.
struct DeviceInfo {
    /// The app's persistent data directory; empty when the platform has none.
    std::filesystem::path persistent_data_path;
    /// Dots per inch of the screen.
    float screen_dpi = 160;
};

}  // namespace bl
