/*
 * Chooses the object the scene is viewed from in one pass over the list, matching on object names.
 */
#include "platform/render/camera_pick.h"

#include <cctype>
#include <string_view>

#include "platform/engine/scene_object.h"

namespace bl {

namespace {
// Only `name` is lowered, so `word` must be given in lower case.
bool holds(std::string_view name, std::string_view word) {
    if (word.size() > name.size()) return false;
    for (std::size_t i = 0; i + word.size() <= name.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(name[i + k])) == word[k];
        if (same) return true;
    }
    return false;
}
}  // namespace

CameraView pick_camera(const std::vector<SceneObject*>& objects) {
    const SceneObject* finish = nullptr;
    const SceneObject* named = nullptr;
    const SceneObject* any = nullptr;
    for (const SceneObject* o : objects) {
        const std::string& n = o->name();
        // This test comes first for all three candidates, so "finish" without "cam" never counts.
        if (!holds(n, "cam") || !o->active_in_hierarchy()) continue;
        if (!finish && holds(n, "finish")) finish = o;
        if (!named && n == "Camera") named = o;
        if (!any) any = o;
    }
    // Rank decides here, not scene order: "FinishCam" wins over an earlier "Camera". With no pick,
    // the view keeps its defaults.
    const SceneObject* pick = finish ? finish : named ? named : any;
    CameraView v;
    if (pick) {
        v.eye = pick->transform().position();
        v.rot = pick->transform().rotation();
        v.object = pick;
    }
    return v;
}

}  // namespace bl
