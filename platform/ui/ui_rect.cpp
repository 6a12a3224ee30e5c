/*
 * Registers a UI element's layout fields by name with the class builder.
 */
#include "platform/ui/ui_rect.h"

namespace bl {

void UiRect::describe(ClassBuilder<UiRect>& c) {
    c.field("anchor", &UiRect::anchor)
        .field("size", &UiRect::size)
        .field("fontScale", &UiRect::fontScale)
        .field("layer", &UiRect::layer);
}

}  // namespace bl
