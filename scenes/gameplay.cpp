#include "scenes/scenes.h"

namespace scenes {

bl::SceneData gameplay() {
    bl::SceneBuilder b("GamePlay");
    return std::move(b).build();
}

}  // namespace scenes
