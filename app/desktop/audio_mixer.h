#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/synth.h"
#include "platform/engine/math.h"

namespace bl {
class Engine;
class AudioSource;
}  // namespace bl

namespace desktop {

/// The game's sound through SDL: every sound the engine records as started
/// plays as its synthesised counterpart, looping sources loop while their
/// source plays, and the player's car has an engine note that follows its
/// speed, with a crash when it stops dead. Samples are made on the main thread
/// each frame and queued a little ahead (no audio callback thread).
class AudioMixer {
public:
    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// Opens an output device, or SDL's dummy driver when there is none (the
    /// game then plays silent and `note` says why, in one line); false with
    /// `note` when not even that opens. The sound library's own complaints
    /// about a missing card never reach the terminal.
    bool open(std::string& note);
    bool is_open() const { return device_ != 0; }
    std::string driver() const;

    /// 0..1 over everything.
    void set_master(float v) { master_ = v; }
    /// A sound of the front end's own (a cue), at `volume` 0..1.
    void play(Sound s, float volume);

    /// Starts the sounds the engine recorded since the last call (and drains
    /// the list), follows looping sources and the car, and tops up the queue
    /// by `real_dt` seconds of sound.
    void update(bl::Engine& engine, double real_dt);
    /// Voices playing now (for the help overlay).
    std::size_t voices() const { return voices_.size(); }

private:
    struct Voice {
        SynthVoice synth;
        float volume;                             ///< the source's volume at the start, for one-shots
        const bl::AudioSource* source = nullptr;  ///< a looping source followed, or null
        std::weak_ptr<const void> life;
        bool looping = false;
        float fade = 1;
    };
    void start_recorded(bl::Engine& engine);
    void follow_car(bl::Engine& engine, double real_dt);
    void mix(std::size_t samples, float listener);

    unsigned int device_ = 0;
    int rate_ = 22050;
    float master_ = 0.8f;
    std::vector<Voice> voices_;
    std::vector<float> buffer_;
    EngineNote engine_{22050};
    float engine_level_ = 0;  // 0 silent .. 1 the car's note at full
    bool engine_on_ = false;
    bool have_car_ = false;
    bl::Vec3 last_pos_;
    float last_speed_ = 0;
    double crash_cooldown_ = 0;
    std::uint32_t seed_ = 12345;
};

}  // namespace desktop
