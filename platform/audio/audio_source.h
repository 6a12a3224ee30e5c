#pragma once

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {

/// A source of sound on a scene object. The mixer scales `volume` by the
/// global listener volume.
class AudioSource final : public Component {
public:
    AudioClip clip;
    float volume = 1;
    bool playOnAwake = false;  ///< plays `clip` whenever its object becomes active
    bool loop = false;

    void OnEnable() override;
    void OnDisable() override;
    /// Plays `clip` from the start.
    void play();
    /// Plays `one` once over whatever plays; nothing when `one` is empty.
    void play_one_shot(const AudioClip& one);
    void stop() { playing_ = false; }
    bool is_playing() const { return playing_; }

    static void describe(ClassBuilder<AudioSource>& c);

private:
    void started(const AudioClip& c);
    bool playing_ = false;
};

}  // namespace bl
