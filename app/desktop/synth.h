#pragma once

#include <cstdint>
#include <string_view>

namespace desktop {

/// The sounds the front end synthesises; no sound files are needed.
enum class Sound { click, blip, crash, finish, fail, coin, beep, go, music };

/// The sound a clip name stands for ("click", "music", "crash", ...), by the
/// words it holds; a short blip for names it does not know.
Sound sound_for_clip(std::string_view clip_name);

/// Seconds a one-shot sound lasts; music loops and has none (0).
double sound_length(Sound s);

/// One voice of a synthesised sound: call `next` once per sample.
class SynthVoice {
public:
    SynthVoice(Sound sound, int sample_rate, std::uint32_t seed);
    /// The next sample, about -1..1.
    float next();
    /// Seconds played so far.
    double time() const { return static_cast<double>(n_) / rate_; }
    bool finished() const;
    Sound sound() const { return sound_; }

private:
    float noise();
    Sound sound_;
    double rate_;
    std::uint64_t n_ = 0;
    std::uint32_t rng_;
    float lp_ = 0;
};

/// The engine note of the player's car: a low growl whose pitch follows the speed.
class EngineNote {
public:
    explicit EngineNote(int sample_rate) : rate_(static_cast<float>(sample_rate)) {}
    /// Sets what the note follows: speed in metres per second, throttle 0..1.
    void set(float speed, float throttle) {
        speed_ = speed;
        throttle_ = throttle;
    }
    float next();

private:
    float rate_;
    float speed_ = 0, throttle_ = 0;
    float freq_ = 40, phase_ = 0, phase2_ = 0, lp_ = 0, level_ = 0;
};

}  // namespace desktop
