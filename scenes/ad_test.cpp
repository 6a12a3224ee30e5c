#include "scenes/scenes.h"

namespace scenes {

bl::SceneData ad_test() {
    bl::SceneBuilder b("AdTest");
    return std::move(b).build();
}

}  // namespace scenes
