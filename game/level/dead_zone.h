#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/flat_reach.h"
#include "platform/engine/reflect.h"

/// What a dead zone (an object tagged "Dead") tells the player when it ends
/// an attempt: "IN THE WATER", "FELL OFF".
class DeadZone final : public bl::Component {
public:
    std::string cause;
    bool water = false;  ///< a car that fails in it sinks and stays under

    static void describe(bl::ClassBuilder<DeadZone>& c);
};

/// The floor of the world under a level, on an object tagged "Dead": the
/// player car dropping below `height` counts as entering that dead zone, so a
/// car that leaves the road or the ground's edge does not fall for ever. One
/// contact per fall: the car has to be back above the floor (put back at its
/// respawn pose) before it counts again.
class WorldFloor final : public bl::Component {
public:
    float height = -10;  ///< world metres

    void Update() override;
    static void describe(bl::ClassBuilder<WorldFloor>& c);

private:
    bool below_ = false;
};

/// The end of the playable ground round a level, on an object tagged "Dead":
/// the player car going farther than `reach` from the road's centre line
/// `line`, seen from above, counts as entering that dead zone, as dropping
/// below the world's floor does. One contact each time it goes out.
class WorldEdge final : public bl::Component {
public:
    std::vector<bl::Vec3> line;  ///< world metres, the road's centre line in order
    float reach = 30;            ///< metres

    void Start() override;
    void Update() override;
    static void describe(bl::ClassBuilder<WorldEdge>& c);

private:
    bl::FlatReach ground_;
    bool built_ = false;
    bool out_ = false;
};
