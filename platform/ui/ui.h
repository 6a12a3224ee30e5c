#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace bl {

/// A text element; the front end draws `text`.
class Text final : public Component {
public:
    std::string text;
    static void describe(ClassBuilder<Text>& c);
};

/// An image with a fill amount (loading bars, countdown rings).
class Image final : public Component {
public:
    float fillAmount = 1;
    Color color;
    static void describe(ClassBuilder<Image>& c);
};

/// A timed sequence that loads `scene` in the background and fills `bar` (if
/// any) from the load's progress, full at the switch point (0.9); it ends with
/// the scene it runs in.
Routine load_scene_with_bar(Engine& engine, std::string scene, Image* bar);

/// An image showing a texture with a tint.
class RawImage final : public Component {
public:
    Texture texture;
    Color color;
    static void describe(ClassBuilder<RawImage>& c);
};

/// A button: when clicked while interactable and shown, calls its bound
/// handler; never while the engine is suspended (a full-screen advertisement
/// covers everything).
class Button final : public Component {
public:
    bool interactable = true;
    /// Drawn greyed, as a button that is not interactable, yet still pressed:
    /// its handler can say why it cannot do its work now.
    bool dimmed = false;
    std::shared_ptr<const Binding> onClick;

    /// Clicks the button as a player would; false when nothing was called.
    bool click();
    static void describe(ClassBuilder<Button>& c);
};

/// The keys that press the button on the same object, as a click would,
/// while the button is on screen and nothing lies over it; a held key also
/// shows the button held (an on-screen pedal lights up under its key). Key
/// codes are those of platform/input/keyboard.h.
class KeyShortcut final : public Component {
public:
    std::vector<int> keys;

    bool answers(int code) const;
    static void describe(ClassBuilder<KeyShortcut>& c);
};

template <> struct FieldTraits<std::shared_ptr<const Binding>> : PlainTraits<std::shared_ptr<const Binding>> {
};

/// Calls the operation `op` with `args` on the first component of `object`
/// whose class has it; false when none matched.
bool call_bound(SceneObject& object, const std::string& op, const Value::List& args);

}  // namespace bl
