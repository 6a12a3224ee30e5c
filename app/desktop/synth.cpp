/*
 * Computes every sound from formulas, one sample per call. A clip name is mapped to a Sound by the
 * words in it, and a SynthVoice plays that sound from its sample counter, with a decaying envelope
 * for most one-shots; the music is a pure function of time. EngineNote instead carries phase,
 * pitch and level from call to call, because its inputs change while it plays. Both advance by one
 * sample per `next`, so skipped or extra calls shift time and pitch.
 */
#include "app/desktop/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace desktop {

namespace {
constexpr float kTau = 2 * std::numbers::pi_v<float>;

bool holds(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

// `phase` counts cycles, not radians: callers pass seconds times hertz.
float square(float phase) { return std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f; }
// Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
float triangle(float phase) {
    float p = std::fmod(phase, 1.0f);
    return 4.0f * std::fabs(p - 0.5f) - 1.0f;
}
// Twelve semitones double the pitch: 0 is 440 Hz, 12 is 880 Hz and 3 is about 523 Hz.
float note_hz(int semis_from_a4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semis_from_a4) / 12.0f);
}

// The menu tune: A minor, F, C, G at 112 beats a minute, bass on the beats and
// an arpeggio in eighths; it loops every 16 beats.
float music(double t) {
    constexpr double bpm = 112;
    const double beat = t * bpm / 60.0;
    // At t = 10 s, beat is 18.67, so bar is 4 % 4 = 0, back on the first chord; eighth is 37.33,
    // so step is 5.
    const int bar = static_cast<int>(beat / 4) % 4;
    static constexpr int roots[4] = {-12, -16, -21, -14};  // A3, F3, C3, G3 from A4
    static constexpr int thirds[4] = {3, 4, 4, 4};
    const int root = roots[bar];
    const double eighth = beat * 2;
    const int step = static_cast<int>(eighth) % 8;
    // Seconds since the current eighth began, which restarts the envelope on each note. A third of
    // an eighth gives 0.333 * 60 / 112 / 2, about 0.09 s.
    const float since_eighth = static_cast<float>((eighth - std::floor(eighth)) * 60.0 / bpm / 2);
    const float since_beat = static_cast<float>((beat - std::floor(beat)) * 60.0 / bpm);
    static constexpr int arp[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    const int tones[4] = {0, thirds[bar], 7, 12};
    // Two octaves above the root. In bar 0, step 1 gives -12 + 24 + 3 = 15, about 1047 Hz.
    const int lead = root + 24 + tones[arp[step]];
    const float tt = static_cast<float>(t);
    float bass = triangle(tt * note_hz(root - 12)) * std::exp(-since_beat * 3.0f) * 0.55f;
    float arpv = square(tt * note_hz(lead)) * std::exp(-since_eighth * 9.0f) * 0.13f;
    float pad = (triangle(tt * note_hz(root + 12)) + triangle(tt * note_hz(root + 12 + tones[1])) +
                 triangle(tt * note_hz(root + 19))) *
                0.05f;
    // A soft hat on the off-beats.
    float hat = 0;
    if (step % 2 == 1) {
        // Noise from a hash of the time, since this function keeps no state. The top 24 bits
        // divided by 2^23, less 1, lie in -1 up to just below 1.
        std::uint32_t h = static_cast<std::uint32_t>(t * 22050.0) * 2654435761u;
        hat = (static_cast<float>(h >> 8) / 8388608.0f - 1.0f) * std::exp(-since_eighth * 60.0f) * 0.05f;
    }
    return bass + arpv + pad + hat;
}
}  // namespace

Sound sound_for_clip(std::string_view clip_name) {
    std::string s(clip_name);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first match wins, so the order of these tests matters: "game_over_music" is music, not
    // fail, and "win_coin" is finish, not coin.
    if (holds(s, "music") || holds(s, "song") || holds(s, "theme") || holds(s, "bgm")) return Sound::music;
    if (holds(s, "click") || holds(s, "btn") || holds(s, "button") || holds(s, "tap")) return Sound::click;
    if (holds(s, "crash") || holds(s, "hit") || holds(s, "explo") || holds(s, "smash") || holds(s, "bump"))
        return Sound::crash;
    if (holds(s, "finish") || holds(s, "win") || holds(s, "success") || holds(s, "complete") ||
        holds(s, "cheer"))
        return Sound::finish;
    if (holds(s, "fail") || holds(s, "lose") || holds(s, "over")) return Sound::fail;
    if (holds(s, "coin") || holds(s, "cash") || holds(s, "reward") || holds(s, "buy")) return Sound::coin;
    if (holds(s, "count") || holds(s, "beep")) return Sound::beep;
    // "go" has to be the whole name, because as a part it would also match words like "logo" or
    // "cargo".
    if (s == "go" || holds(s, "start")) return Sound::go;
    return Sound::blip;
}

// These lengths go with the envelopes in SynthVoice::next; shortening one cuts its tail off.
double sound_length(Sound s) {
    switch (s) {
        case Sound::click: return 0.06;
        case Sound::blip: return 0.12;
        case Sound::crash: return 0.9;
        case Sound::finish: return 1.5;
        case Sound::fail: return 1.0;
        case Sound::coin: return 0.35;
        case Sound::beep: return 0.25;
        case Sound::go: return 0.6;
        case Sound::music: return 0;
    }
    return 0.1;
}

// Xorshift never leaves a zero state, so the lowest bit is forced on. Seeds 2 and 3 therefore give
// the same noise.
SynthVoice::SynthVoice(Sound sound, int sample_rate, std::uint32_t seed)
    : sound_(sound), rate_(sample_rate), rng_(seed | 1u) {}

// Music is tested first: its length of 0 would otherwise end it at once.
bool SynthVoice::finished() const { return sound_ != Sound::music && time() >= sound_length(sound_); }

float SynthVoice::noise() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 8388608.0f - 1.0f;
}

float SynthVoice::next() {
    // Time is taken before the counter moves, so the first sample is at t = 0.
    const double td = time();
    const float t = static_cast<float>(td);
    ++n_;
    switch (sound_) {
        case Sound::click: return (std::sin(kTau * 1700 * t) * 0.6f + noise() * 0.25f) * std::exp(-t * 80);
        case Sound::blip: return square(t * 880) * 0.25f * std::exp(-t * 30);
        case Sound::crash: {
            // A one-pole low-pass: lp_ moves a quarter of the way to each new noise value, which
            // dulls the hiss into a rumble.
            lp_ += (noise() - lp_) * 0.25f;
            return lp_ * 1.4f * std::exp(-t * 4.5f) + std::sin(kTau * 55 * t) * 0.7f * std::exp(-t * 9);
        }
        case Sound::finish: {
            static constexpr int notes[5] = {3, 7, 10, 15, 15};  // C5 E5 G5 C6, held
            // Each note lasts 0.13 s: t = 0.3 gives k = 2 and since = 0.04. The cap at 4 holds the
            // last note, with its slower decay, from 0.52 s on.
            int k = std::min(4, static_cast<int>(t / 0.13f));
            float since = t - static_cast<float>(k) * 0.13f;
            float hz = note_hz(notes[k]);
            float env = k < 4 ? std::exp(-since * 6) : std::exp(-since * 2.2f);
            return (square(t * hz) * 0.16f + triangle(t * hz * 0.5f) * 0.2f) * env;
        }
        case Sound::fail: {
            float hz = 330.0f * std::pow(0.5f, t * 1.1f);  // a falling wail
            return triangle(t * hz) * 0.35f * std::exp(-t * 2.5f);
        }
        case Sound::coin: {
            float hz = t < 0.08f ? note_hz(14) : note_hz(19);
            return square(t * hz) * 0.15f * std::exp(-t * 9);
        }
        case Sound::beep:
            // Steady until 0.2 s, then a straight fade that reaches 0 at 0.25 s, the length
            // sound_length gives.
            return square(t * 660) * 0.2f * (t < 0.2f ? 1.0f : std::max(0.0f, 1 - (t - 0.2f) * 20));
        case Sound::go: return (square(t * 1320) * 0.14f + triangle(t * 660) * 0.2f) * std::exp(-t * 3.5f);
        case Sound::music: return music(td);
    }
    return 0;
}

float EngineNote::next() {
    // Pitch and loudness glide toward their targets so gear-less revs sound smooth.
    float target = 38.0f + speed_ * 3.4f + throttle_ * 14.0f;
    // The glide is per sample, so its time in seconds depends on the sample rate. At speed 20 and
    // full throttle the target is 38 + 68 + 14 = 120 Hz.
    freq_ += (target - freq_) * 0.0015f;
    float want = 0.22f + 0.25f * std::min(1.0f, speed_ / 30.0f) + 0.12f * throttle_;
    level_ += (want - level_) * 0.002f;
    // Phases are accumulated instead of computed from time, so a change of pitch bends the wave
    // without a jump. The second runs an octave lower.
    phase_ += freq_ / rate_;
    phase2_ += freq_ * 0.5f / rate_;
    if (phase_ >= 1) phase_ -= 1;
    if (phase2_ >= 1) phase2_ -= 1;
    float raw = (phase_ * 2 - 1) * 0.6f + (phase2_ < 0.5f ? 0.4f : -0.4f);
    lp_ += (raw - lp_) * 0.12f;
    return lp_ * level_;
}

}  // namespace desktop
