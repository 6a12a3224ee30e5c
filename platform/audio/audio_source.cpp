/*
 * Keeps a source's playing flag and reports each sound begun to the engine's audio list, as a pair
 * of object name and clip name.
 */
#include "platform/audio/audio_source.h"

#include "platform/engine/engine.h"

namespace bl {

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("loop", &AudioSource::loop)
        .op("play", &AudioSource::play);
}

void AudioSource::OnEnable() {
    if (playOnAwake) play();
}

void AudioSource::OnDisable() { playing_ = false; }

// Without a clip, the flag and the list stay as they were.
void AudioSource::play() {
    if (!clip) return;
    playing_ = true;
    started(clip);
}

// Leaves `playing_` alone, so `is_playing` tells only about `clip`.
void AudioSource::play_one_shot(const AudioClip& one) {
    if (one) started(one);
}

// At 4097 entries the oldest 2048 go, leaving 2049 before the new one.
void AudioSource::started(const AudioClip& c) {
    auto& list = engine().audio().started;
    // Nobody drains this list in a long desktop session; keep it bounded.
    if (list.size() > 4096) list.erase(list.begin(), list.begin() + 2048);
    list.push_back({gameObject().name(), c->name});
}

}  // namespace bl
