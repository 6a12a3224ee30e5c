/*
 * Applies one button press to a menu: it switches objects off, switches others on, then looks up
 * each bound target by name and calls its operation. A call that finds no taker is logged and the
 * remaining ones still run.
 */
#include "game/menu/menu_wiring.h"

#include "platform/engine/engine.h"

void MenuWiring::Apply() {
    for (bl::SceneObject* o : hide)
        if (o) o->set_active(false);
    // Comes after the hiding, so an object in both lists ends up active.
    for (bl::SceneObject* o : show)
        if (o) o->set_active(true);
    // Walk a copy: a handler may reassign this component's lists.
    auto todo = calls;
    for (const auto& b : todo) {
        if (!b) continue;
        bl::SceneObject* target = engine().find_any(b->object);
        if (!target || !bl::call_bound(*target, b->op, b->args))
            engine().log().write("MenuWiring: nothing answers " + b->object + "." + b->op);
    }
}

void MenuWiring::describe(bl::ClassBuilder<MenuWiring>& c) {
    c.field("show", &MenuWiring::show)
        .field("hide", &MenuWiring::hide)
        .field("calls", &MenuWiring::calls)
        .op("Apply", &MenuWiring::Apply);
}
