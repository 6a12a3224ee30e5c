/*
 * Registers the UI components' fields and operations for reflection, and carries a click from a
 * button to its handler. Button::click finds the target by the object name in its binding, then
 * call_bound tries the operation on that object's live components. Separately, a coroutine fills a
 * loading bar frame by frame until its scene load is done.
 */
#include "platform/ui/ui.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace bl {

void Text::describe(ClassBuilder<Text>& c) { c.field("text", &Text::text); }

Routine load_scene_with_bar(Engine& engine, std::string scene, Image* bar) {
    std::shared_ptr<const AsyncLoad> load = engine.load_scene_async(scene);
    while (!load->done) {
        // Progress 0.45 gives a half-full bar; the clamp holds it at 1 once progress passes 0.9.
        if (bar) bar->fillAmount = std::clamp(load->progress / 0.9f, 0.0f, 1.0f);
        co_await next_frame();
    }
}

void Image::describe(ClassBuilder<Image>& c) {
    c.field("fillAmount", &Image::fillAmount).field("color", &Image::color);
}

void RawImage::describe(ClassBuilder<RawImage>& c) {
    c.field("texture", &RawImage::texture).field("color", &RawImage::color);
}

void Button::describe(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("dimmed", &Button::dimmed)
        .field("onClick", &Button::onClick)
        .op("click", &Button::click);
}

void KeyShortcut::describe(ClassBuilder<KeyShortcut>& c) { c.field("keys", &KeyShortcut::keys); }

bool KeyShortcut::answers(int code) const {
    for (int k : keys)
        if (k == code) return true;
    return false;
}

namespace {
struct EngineNames final : Resolver {
    const Engine& e;
    explicit EngineNames(const Engine& en) : e(en) {}
    SceneObject* object(std::string_view n) const override { return e.find_any(n); }
};
}  // namespace

bool call_bound(SceneObject& object, const std::string& op, const Value::List& args) {
    EngineNames names(object.engine());
    for (auto& comp : object.components()) {
        if (!comp->alive()) continue;
        for (const OpInfo* o : comp->class_info().find_ops(op)) {
            if (o->arity != args.size()) continue;
            // A false result moves the search on to the next match; success returns at once, since
            // the handler may have freed `object` and its components.
            if (o->call(comp.get(), args, names)) return true;
        }
    }
    return false;
}

bool Button::click() {
    if (!interactable || !gameObject().active_in_hierarchy() || !onClick) return false;
    // A full-screen advertisement lies over every button until it closes.
    if (engine().suspended()) return false;
    SceneObject* target = engine().find_any(onClick->object);
    if (!target) return false;
    // A local, so the result outlives the button; the copied `binding` likewise keeps the
    // operation's name and arguments alive during the call.
    bool called = false;
    // The handler may load a scene that frees this button: touch nothing after.
    engine().handle([&, binding = onClick] { called = call_bound(*target, binding->op, binding->args); });
    return called;
}

}  // namespace bl
