/*
 * Plays a sound when a named object goes from hidden to shown, by comparing this call's flags with
 * those kept from the last call.
 */
#include "app/desktop/cue_sounds.h"

#include <string_view>

#include "app/desktop/audio_mixer.h"
#include "platform/engine/scene_object.h"

namespace desktop {

namespace {
struct Cue {
    std::string_view object;
    Sound sound;
};
constexpr std::array<Cue, 6> kCues{{
    {"CountThree", Sound::beep},
    {"CountTwo", Sound::beep},
    {"CountOne", Sound::beep},
    {"CountGo", Sound::go},
    {"SuccessMenu", Sound::finish},
    {"FailedMenu", Sound::fail},
}};
}  // namespace

void CueSounds::update(const std::vector<bl::SceneObject*>& objects, AudioMixer& mixer) {
    static_assert(kCues.size() == std::tuple_size_v<decltype(on_)>, "a flag for each cue");
    std::array<bool, kCues.size()> on{};
    for (const bl::SceneObject* o : objects) {
        const std::string& n = o->name();
        // A cheap test before the string compares; a new cue starting with another letter needs
        // its initial added here.
        if (n.empty() || (n[0] != 'C' && n[0] != 'S' && n[0] != 'F')) continue;
        for (std::size_t i = 0; i < kCues.size(); ++i)
            if (!on[i] && n == kCues[i].object && o->active_in_hierarchy()) on[i] = true;
    }
    for (std::size_t i = 0; i < kCues.size(); ++i)
        if (on[i] && !on_[i] && mixer.is_open()) mixer.play(kCues[i].sound, 0.8f);
    // Kept even while the mixer is closed, so a cue missed then is not played late.
    on_ = on;
}

}  // namespace desktop
