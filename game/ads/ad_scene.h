#pragma once

#include <memory>

#include "platform/engine/reflect.h"

namespace bl {
class Component;
class SceneObject;
}  // namespace bl
class AdmobManager;

/// What the ad manager asks of the scene on screen. The ad manager outlives
/// every scene and knows none of them: each scene's controller attaches itself
/// here when its scene starts and is gone with it.
class AdScene {
public:
    /// Which controller the "MainMenu" key names: the menu's (1) or the level's (0).
    enum class Kind { Menu, Level };

    /// The panel shown around an interstitial; null for none.
    virtual bl::SceneObject* advert_panel() const = 0;
    /// A rewarded advertisement failed to load or to present.
    virtual void rewarded_ad_failed() {}
    /// A rewarded advertisement closed with no reward flag set.
    virtual void rewarded_ad_closed_unrewarded() {}
    /// The tripled reward was paid into "Coins".
    virtual void triple_reward_paid() {}

    /// `scene` answers for its kind until `owner` is destroyed. Like a class-wide
    /// `Instance` slot, it is taken only while no live scene of the kind holds it.
    static void attach(Kind kind, const bl::Component& owner, AdScene& scene);
    /// The attached scene of that kind whose owner is alive, or null.
    static AdScene* current(Kind kind);
    /// Declares what `attach` keeps as the ad manager's class-wide state, so
    /// that it is kept per engine and starts empty in a new one.
    static void describe_state(bl::ClassBuilder<AdmobManager>& c);

protected:
    AdScene() = default;
    ~AdScene() = default;
    AdScene(const AdScene&) = default;
    AdScene& operator=(const AdScene&) = default;

private:
    struct Entry {
        AdScene* scene = nullptr;
        std::weak_ptr<const void> life;
    };
    static Entry& entry(Kind kind);
};
