#include "app/desktop/audio_mixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/desktop/window.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace desktop {

namespace {
constexpr double kAhead = 0.07;         // seconds of sound kept queued
constexpr std::size_t kMaxVoices = 24;  // older one-shots give way beyond this

// ALSA prints every step of a failed open (eight lines without a card) to
// standard error itself. SDL loads it at run time, so its error handler is
// reached the same way; the game says what matters in one line of its own.
extern "C" void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
#ifdef __EMSCRIPTEN__
    // A page's sound is the browser's: no ALSA to quiet.
    return;
#endif
    static void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;  // no ALSA on this machine: nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&drop_alsa_message);
}
}  // namespace

AudioMixer::~AudioMixer() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::open(std::string& note) {
    quiet_alsa();
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // No sound card or server: the dummy driver keeps the timing honest.
        why = SDL_GetError();
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            note = std::string("no sound: ") + SDL_GetError();
            return false;
        }
    }
    SDL_AudioSpec want{}, got{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // queued from the main thread
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    }
    if (device_ == 0) {
        note = std::string("no sound: ") + SDL_GetError();
        return false;
    }
    if (!why.empty()) note = "no sound device (" + why + "): playing without sound";
    SDL_PauseAudioDevice(device_, 0);
    keep_loaded_libraries();
    buffer_.reserve(4096);
    voices_.reserve(kMaxVoices + 4);
    return true;
}

std::string AudioMixer::driver() const {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "none";
}

void AudioMixer::play(Sound s, float volume) {
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    seed_ = seed_ * 1664525u + 1013904223u;
    voices_.push_back(Voice{SynthVoice(s, rate_, seed_), volume, nullptr, {}, false, 1});
}

void AudioMixer::start_recorded(bl::Engine& engine) {
    auto started = std::move(engine.audio().started);
    engine.audio().started.clear();
    for (const auto& s : started) {
        const bl::AudioSource* src = nullptr;
        if (bl::SceneObject* o = engine.find_any(s.source)) src = o->get_component<bl::AudioSource>();
        Sound snd = sound_for_clip(s.clip);
        float vol = src ? src->volume : 1;
        bool loop = src && src->loop && src->clip && src->clip->name == s.clip;
        if (loop) {
            // A looping source restarted replaces its old voice.
            std::erase_if(voices_, [&](const Voice& v) { return v.source == src; });
        }
        if (snd == Sound::music && !loop) continue;  // a tune only plays on its looping source
        play(snd, vol);
        if (loop) {
            voices_.back().source = src;
            voices_.back().life = src->life_token();
            voices_.back().looping = true;
        }
    }
}

void AudioMixer::follow_car(bl::Engine& engine, double real_dt) {
    crash_cooldown_ = std::max(0.0, crash_cooldown_ - real_dt);
    bl::SceneObject* car = engine.find_with_tag("Player");
    const auto* vc = car ? car->get_component<bl::VehicleController>() : nullptr;
    const float dt = engine.delta_time();
    engine_on_ = vc && !engine.suspended() && engine.time_scale() > 0;
    if (!engine_on_) {
        have_car_ = false;
        return;
    }
    bl::Vec3 pos = car->transform().position();
    if (!have_car_) {
        last_pos_ = pos;
        last_speed_ = 0;
        have_car_ = true;
        return;
    }
    if (dt <= 0) return;
    float speed = (pos - last_pos_).length() / dt;
    if (speed > 120) speed = last_speed_;  // a respawn jump, not a speed
    last_pos_ = pos;
    // Losing more than 14 m/s within a frame at speed is a crash.
    if (last_speed_ > 14 && last_speed_ - speed > 14 && crash_cooldown_ <= 0) {
        play(Sound::crash, 0.9f);
        crash_cooldown_ = 1.0;
    }
    last_speed_ = last_speed_ + (speed - last_speed_) * 0.5f;
    engine_.set(last_speed_, std::fabs(vc->throttle));
}

void AudioMixer::mix(std::size_t samples, float listener) {
    buffer_.assign(samples, 0.0f);
    const float gain = master_ * listener;
    for (auto& v : voices_) {
        float vol = v.volume * gain;
        if (v.looping) {
            if (v.life.expired() || !v.source->is_playing()) v.fade = 0;
            else vol = v.source->volume * gain;
        }
        for (std::size_t i = 0; i < samples; ++i) buffer_[i] += v.synth.next() * vol;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.synth.finished() || v.fade <= 0; });
    // The engine note fades in and out rather than clicking on and off.
    const float target = engine_on_ ? 1.0f : 0.0f;
    for (std::size_t i = 0; i < samples; ++i) {
        engine_level_ += (target - engine_level_) * 0.0008f;
        if (engine_level_ > 0.001f) buffer_[i] += engine_.next() * engine_level_ * gain * 0.8f;
        buffer_[i] = std::tanh(buffer_[i]);  // a soft limit instead of clipping
    }
}

void AudioMixer::update(bl::Engine& engine, double real_dt) {
    start_recorded(engine);
    follow_car(engine, real_dt);
    if (!device_) {
        voices_.clear();
        return;
    }
    const double queued = static_cast<double>(SDL_GetQueuedAudioSize(device_)) / sizeof(float) / rate_;
    double want = kAhead + std::min(real_dt, 0.1) - queued;
    if (want <= 0) return;
    auto samples = static_cast<std::size_t>(want * rate_);
    if (samples == 0) return;
    mix(samples, std::clamp(engine.audio().listener_volume, 0.0f, 1.0f));
    SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(samples * sizeof(float)));
}

}  // namespace desktop
