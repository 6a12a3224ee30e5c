#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

/// The finish line: places the chosen car's display copy at "CarPlacer" and,
/// half a second after the player crosses, shows it with the finish camera.
class Finisherscript final : public bl::Component {
public:
    bl::SceneObject* cam = nullptr;           ///< the finish camera
    bl::Transform* CarPlacer = nullptr;       ///< own state: pose of the object named "CarPlacer"
    std::vector<bl::SceneObject*> DummyCars;  ///< display cars by car index
    bool once = false;                        ///< own state: the trigger has fired

    void Start() override;
    void OnTriggerEnter(bl::SceneObject& other) override;

    /// Starts the finish camera sequence (scene wiring; ignores `once`).
    void ShowCam();
    /// The finish camera sequence: 0.5 s of game time, then the display car and the camera.
    bl::Routine show();

    static void describe(bl::ClassBuilder<Finisherscript>& c);

private:
    bl::SceneObject* chosen_dummy() const;
};
