#pragma once

#include <array>
#include <vector>

namespace bl {
class SceneObject;
}

namespace desktop {

class AudioMixer;

/// Sounds the level has no clips for, cued by its displays and panels coming
/// on screen: the countdown's beeps, the finish's fanfare, the failure's wail.
class CueSounds {
public:
    /// Plays the cue of each object that came on screen since the last picture.
    void update(const std::vector<bl::SceneObject*>& objects, AudioMixer& mixer);

private:
    std::array<bool, 6> on_{};  // which cue objects were shown in the last picture
};

}  // namespace desktop
