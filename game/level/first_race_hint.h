#pragma once

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// Which keys drive, shown over the start countdown until the player has
/// finished a level: `hint` shows when the level scene starts while
/// "FinishedOnce" is not 1 (a replay watched shows none) and hides when the
/// countdown lets the car go. The first finish of a level the player drove
/// writes "FinishedOnce" = 1.
class FirstRaceHint final : public bl::Component {
public:
    bl::SceneObject* hint = nullptr;  ///< the panel with the keys

    void Start() override;
    void Update() override;

    static void describe(bl::ClassBuilder<FirstRaceHint>& c);

private:
    bl::Routine hide_at_go();
    bool counted_ = false;  // "FinishedOnce" is 1, or this run will not write it
};
