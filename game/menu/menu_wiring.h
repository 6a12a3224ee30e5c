#pragma once

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/ui/ui.h"

/// Scene wiring for menu buttons that do more than one thing, or only move
/// between panels (close the quit confirmation, open and close the settings,
/// go back): a button bound to `Apply` hides the `hide` objects, shows the
/// `show` ones, then calls each handler of `calls` in order, as a button with
/// several listeners would.
class MenuWiring final : public bl::Component {
public:
    std::vector<bl::SceneObject*> show;
    std::vector<bl::SceneObject*> hide;
    std::vector<std::shared_ptr<const bl::Binding>> calls;

    void Apply();

    static void describe(bl::ClassBuilder<MenuWiring>& c);
};
