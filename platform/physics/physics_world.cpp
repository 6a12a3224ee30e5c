/*
 * Runs a Bullet world in fixed steps and keeps it in line with the scene's rigid bodies, box
 * colliders and vehicles. Adding things mostly queues them: `refresh` sorts the queued colliders
 * into bodies and triggers and then builds vehicles, since a vehicle needs its chassis body in the
 * world. A frame's `step` reads the game's changes from the transforms, runs the whole steps that
 * fit the accumulated time, writes simulated poses back and only then reports contacts. Bullet
 * objects lead back to the scene through a `Node` in their user pointer, while queued contacts
 * hold serial numbers, so they survive the removal of what they name.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <unordered_set>

#include "platform/engine/assert.h"
#include "platform/engine/engine.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/rigidbody.h"

namespace bl {

namespace {

// Collision groups. Bodies of a Rigidbody carry a bit of their own so that
// trigger volumes see only them: neither course geometry nor the vehicles'
// wheel rays (which use the default group) meet a trigger.
constexpr int kRigidBit = 1 << 6;
// Bullet pairs two objects only when each one's mask accepts the other's group. The extra bit is
// what a trigger's mask asks for, and the default bit lets bodies meet the rest.
constexpr int kBodyGroup = btBroadphaseProxy::DefaultFilter | kRigidBit;
constexpr int kBodyMask = btBroadphaseProxy::AllFilter;
constexpr int kSolidGroup = btBroadphaseProxy::StaticFilter;
// Course geometry accepts everything but its own kind and triggers, so its many boxes make no
// pairs with one another. Geometry that has started to move stays in this group and still passes
// through the rest of the course.
constexpr int kSolidMask =
    btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::SensorTrigger);
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kTriggerMask = kRigidBit;

// Bullet multiplies the frictions of two touching objects: a body on the course gets 0.6 * 0.4 =
// 0.24, two bodies get 0.4 * 0.4 = 0.16.
constexpr float kCourseFriction = 0.6f;
constexpr float kBodyFriction = 0.4f;

Pose pose_of(const SceneObject& o) { return {o.transform().position(), o.transform().rotation()}; }

// Compares exactly, with no tolerance. That works because `written` is read back from the
// transform itself, so an untouched object gives the very same numbers.
bool same_pose(const Pose& a, const Pose& b) { return a.position == b.position && a.rotation == b.rotation; }

// Blends the origin in a straight line and the rotation by slerp; t = 0 gives `a` and t = 1 gives
// `b`.
btTransform lerp(const btTransform& a, const btTransform& b, float t) {
    btTransform out;
    out.setOrigin(a.getOrigin().lerp(b.getOrigin(), t));
    out.setRotation(a.getRotation().slerp(b.getRotation(), t));
    return out;
}

/// The offset of a collider's box centre in the frame of `frame` (world pose).
btTransform collider_in(const BoxCollider& c, const Pose& frame) {
    // The box centre is turned with its object before the frame's pose is taken off. For a
    // collider on the frame's own object this leaves just its centre: (0, 1, 0) stays an offset of
    // one up, with no turn.
    btTransform world = to_bt(c.transform().position(), c.transform().rotation()) *
                        btTransform(btQuaternion::getIdentity(), to_bt(c.center));
    return to_bt(frame.position, frame.rotation).inverse() * world;
}

// Bullet wants half sizes. Negative sizes count by their magnitude, and a flat side is kept at
// 0.005, so a size of (2, 0, -4) gives (1, 0.005, 2).
btVector3 half_extents(const BoxCollider& c) {
    auto h = [](float s) { return std::max(0.005f, std::fabs(s) * 0.5f); };
    return {h(c.size.x), h(c.size.y), h(c.size.z)};
}

/// The nearest box face a segment enters, exactly: Bullet's general ray test
/// against convex shapes drifts by centimetres on long boxes, and the wheels
/// stand on those numbers. Every shape here is a box or a compound of boxes.
struct RayHit {
    // Null means that nothing was hit. `fraction` then stays 1, the end of the segment, and is the
    // bound that the first box has to beat.
    const btCollisionObject* object = nullptr;
    float fraction = 1;
    btVector3 normal{0, 1, 0};
};

// Slab test in the box's own frame: on each axis the segment is between the two faces from t1 to
// t2, and it is in the box from the largest t1 to the smallest t2. With half = 1, a start at x =
// -3 and d.x = 4, t1 = 0.5 and t2 = 1, so it enters halfway through the -x face. `best` changes
// only on a hit.
void ray_box(const btTransform& box, const btVector3& half, const btVector3& from, const btVector3& to,
             const btCollisionObject* owner, RayHit& best) {
    const btTransform inv = box.inverse();
    const btVector3 a = inv * from, d = inv * to - a;
    // Starting `leave` at the best fraction so far rejects boxes farther away than the hit already
    // found. At an equal fraction the later box replaces the earlier one.
    float enter = 0, leave = best.fraction;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this pair of faces cannot be divided by d. It misses if it runs
        // outside them; otherwise this axis sets no limit.
        if (std::fabs(d[i]) < 1e-9f) {
            if (a[i] < -half[i] || a[i] > half[i]) return;
            continue;
        }
        float t1 = (-half[i] - a[i]) / d[i], t2 = (half[i] - a[i]) / d[i];
        float s = -1;
        // A segment running towards negative values meets the positive face first, so the two
        // times trade places and the normal's sign turns positive.
        if (t1 > t2) std::swap(t1, t2), s = 1;
        // The axis that is entered last owns the face that is hit. Times at or below 0 do not
        // count, as the start is already past those faces; if that holds on all three axes, `axis`
        // stays -1.
        if (t1 > enter) enter = t1, axis = i, sign = s;
        leave = std::min(leave, t2);
        if (enter > leave) return;
    }
    if (axis < 0) return;  // starts inside: no face is entered
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    best.object = owner;
    best.fraction = enter;
    best.normal = box.getBasis() * n;
}

// Works in two passes: the broadphase gathers objects whose bounds the segment may cross, then
// `ray_box` measures their boxes and keeps the nearest hit. `group` is matched against the
// objects' masks, and `skip` may be null. A segment of no length returns an empty hit.
RayHit cast_ray(btCollisionWorld& world, const btVector3& from, const btVector3& to, int group,
                const btCollisionObject* skip) {
    struct Candidates final : btBroadphaseRayCallback {
        std::vector<const btCollisionObject*> found;
        int group;
        const btCollisionObject* skip;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Returning true means "carry on": the callback only gathers, as bounds alone cannot
            // tell which object is nearest.
            if (o == skip || !o->hasContactResponse()) return true;
            // The object's mask must accept the ray's group. With the default group, bodies and
            // course geometry pass, and triggers, which accept only the rigid bit, do not.
            if (!(proxy->m_collisionFilterGroup & btBroadphaseProxy::AllFilter) ||
                !(group & proxy->m_collisionFilterMask))
                return true;
            found.push_back(o);
            return true;
        }
    } cb;
    cb.group = group;
    cb.skip = skip;
    btVector3 dir = to - from;
    const float len = dir.length();
    if (len <= 0) return {};
    dir /= len;
    // The broadphase reads these fields for its own slab test, so they have to be filled in before
    // `rayTest`. A zero component gets a huge inverse in place of a division by zero, and the
    // longest distance is `len` because `dir` has unit length.
    for (int i = 0; i < 3; ++i) cb.m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
    for (int i = 0; i < 3; ++i) cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    cb.m_lambda_max = len;
    world.getBroadphase()->rayTest(from, to, cb);
    RayHit best;
    for (const btCollisionObject* o : cb.found) {
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& t = o->getWorldTransform();
        // The extents with margin are the full ones given to the box when it was made. A body
        // without colliders has a sphere for a shape, which matches neither cast, so rays pass
        // through it.
        if (auto* box = dynamic_cast<const btBoxShape*>(shape)) {
            ray_box(t, box->getHalfExtentsWithMargin(), from, to, o, best);
        } else if (auto* compound = dynamic_cast<const btCompoundShape*>(shape)) {
            // A child's pose is relative to the compound, hence the product with the body's pose.
            // Hits are credited to the whole body, not to the child.
            for (int k = 0; k < compound->getNumChildShapes(); ++k)
                if (auto* child = dynamic_cast<const btBoxShape*>(compound->getChildShape(k)))
                    ray_box(t * compound->getChildTransform(k), child->getHalfExtentsWithMargin(), from, to,
                            o, best);
        }
    }
    return best;
}

/// The wheels' rays, cast exactly (see `cast_ray`); they never meet the car's
/// own body nor anything without a contact response (trigger volumes). Each
/// step's rays come one a wheel, in the wheels' order: the ground each met
/// is kept for the step after (a wheel in the air keeps a road's).
class WheelRaycaster final : public btDefaultVehicleRaycaster {
public:
    using SurfaceOf = std::function<GroundSurface(const btCollisionObject&)>;

    WheelRaycaster(btDynamicsWorld* world, const btCollisionObject* chassis, SurfaceOf surface_of)
        : btDefaultVehicleRaycaster(world),
          world_(world),
          chassis_(chassis),
          surface_of_(std::move(surface_of)) {}

    // Bullet takes a null result as a wheel in the air, and otherwise uses the point, the normal
    // and the fraction along the ray. The counter `next_` ties a ray to its wheel, so each step
    // must cast one ray a wheel and `begin_step` must come before them; rays after the fourth are
    // cast but their ground is not kept.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        RayHit hit = cast_ray(*world_, from, to, btBroadphaseProxy::DefaultFilter, chassis_);
        const btRigidBody* body = hit.object ? btRigidBody::upcast(hit.object) : nullptr;
        if (next_ < ground_.size()) ground_[next_++] = body ? surface_of_(*body) : GroundSurface{};
        if (!body) return nullptr;
        result.m_hitPointInWorld = from.lerp(to, hit.fraction);
        result.m_hitNormalInWorld = hit.normal;
        result.m_distFraction = hit.fraction;
        return const_cast<btRigidBody*>(body);
    }

    /// A step begins: its rays are the wheels' from the first on.
    void begin_step() { next_ = 0; }
    /// The ground under each wheel (up to four) at the last step's rays.
    std::span<const GroundSurface> ground(int wheels) const {
        // Clamped at both ends: -1 wheels give an empty span, and 6 wheels give the four that are
        // stored.
        return {ground_.data(), std::min(ground_.size(), static_cast<std::size_t>(std::max(0, wheels)))};
    }

private:
    // Borrowed, like the chassis: both have to outlive this object. `drop_vehicle` runs before a
    // chassis body is freed for that reason.
    btDynamicsWorld* world_;
    const btCollisionObject* chassis_;
    SurfaceOf surface_of_;
    std::array<GroundSurface, 4> ground_{};
    std::size_t next_ = 0;
};

}  // namespace

/// What a Bullet object's user pointer leads to.
struct PhysicsWorld::Node {
    // Says which of the two pointers is set; the other stays null, so check it before following
    // either.
    enum class Kind { Body, Trigger } kind = Kind::Body;
    PhysicsWorld::Body* body = nullptr;
    PhysicsWorld::Trigger* trigger = nullptr;
};

/// A solid thing in the world: the body of a Rigidbody (with the solid
/// colliders of its object and of descendants without a body of their own),
/// or the solid colliders of one object without a body (course geometry).
struct PhysicsWorld::Body {
    // Never reused, unlike an address: a contact queued for a body that is gone cannot be taken
    // for one with a newer body.
    std::uint64_t serial = 0;
    SceneObject* object = nullptr;
    Rigidbody* rigidbody = nullptr;  // null: course geometry
    std::vector<BoxCollider*> colliders;
    // The compound and the Bullet body hold bare pointers to these shapes. `rb` is declared after
    // them, so it is destroyed first.
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    btCollisionShape* shape = nullptr;
    // Body pose = object pose * offset, and object pose = body pose * inverse offset. It differs
    // from identity only for course geometry made of a single box.
    btTransform offset = btTransform::getIdentity();  // the Bullet body in the object's frame
    std::unique_ptr<btRigidBody> rb;
    Node node;
    bool in_world = false;
    bool dirty = true;       // the shape needs building
    bool kinematic = false;  // a Rigidbody's current mode
    bool moving = false;     // course geometry that has started to move
    // The Rigidbody's mass as last applied, before any clamping; `sync_in` compares against it to
    // notice a change.
    float mass = 0;
    // `sync_in` takes any difference from these as the game's doing, so whoever writes the
    // transform or the Rigidbody's velocities from the simulation must update them too.
    Pose written;  // the transform's pose when last read or written
    Vec3 written_velocity, written_spin;
    // The object's poses before and after the latest step; `render_pose` blends between them.
    btTransform previous = btTransform::getIdentity(), current = btTransform::getIdentity();  // object frame
    // Where a kinematic body starts and ends in this frame, as poses of the Bullet body rather
    // than of the object. They mean something only while `kin_active` is set.
    btTransform kin_from, kin_to;
    bool kin_active = false;
    std::optional<float> floor;  // a vehicle's chassis: colliders cut off below this height
    bool parked = false;         // at rest where the game put it: held exactly there
    btTransform parked_at;

    bool dynamic() const { return rigidbody && !kinematic; }
};

// A volume that reports Rigidbody bodies and pushes nothing: one ghost object for one trigger
// collider. It is not part of its owner's body and is moved by hand when its object moves.
struct PhysicsWorld::Trigger {
    std::uint64_t serial = 0;
    BoxCollider* collider = nullptr;
    SceneObject* object = nullptr;
    SceneObject* rigid_owner = nullptr;  // the body it belongs to, if any
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btPairCachingGhostObject> ghost;
    Node node;
    Pose written;
};

// A registered vehicle. The entry outlives the Bullet vehicle in it: when the chassis body goes,
// `vehicle` becomes null and `make_vehicles` builds another once there is a body again. The
// raycaster is declared first because the vehicle points to it.
struct PhysicsWorld::Vehicle {
    SceneObject* chassis_object = nullptr;
    VehicleClient* client = nullptr;
    Body* body = nullptr;
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

// Holds the Bullet objects and the bookkeeping around them. The maps and nodes keep bare pointers
// to bodies and triggers, which are held by unique_ptr so that their addresses stay put when the
// vectors grow. The world is declared after the parts it points to, so it is destroyed before
// them.
struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btGhostPairCallback> ghost_pairs;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Rigidbody*> rigidbodies;          // enabled, in order of enabling
    std::vector<BoxCollider*> pending_colliders;  // enabled, not yet placed
    std::vector<std::unique_ptr<Body>> bodies;
    std::unordered_map<const SceneObject*, Body*> body_of;
    std::unordered_map<const BoxCollider*, Body*> collider_body;
    std::vector<std::unique_ptr<Trigger>> triggers;
    std::unordered_map<const BoxCollider*, Trigger*> collider_trigger;
    std::vector<std::unique_ptr<Vehicle>> vehicles;
    std::unordered_map<std::uint64_t, SceneObject*> live;  // serial → object, for contact dispatch
    std::uint64_t next_serial = 1;
    // Set when bodies or colliders were added, removed or must be rebuilt; while it is false
    // `reconcile` does nothing.
    bool dirty = false;

    // The two objects are stored in address order, so a pair is the same whichever side Bullet
    // lists first. The flag keeps a solid contact and a trigger contact of the same two objects
    // apart.
    struct PairKey {
        const SceneObject* a;
        const SceneObject* b;
        bool trigger;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            auto h = std::hash<const void*>{};
            return h(k.a) * 31u ^ h(k.b) ^ (k.trigger ? 0x9e3779b9u : 0u);
        }
    };
    struct Entry {
        std::uint64_t first, second;  // serials: the moving side first
        bool trigger;
        std::int64_t step;  // the fixed step in which the pair began to touch
    };
    // Pairs touching after the last step, pairs found in the step being read, and pairs already
    // queued since the last dispatch.
    std::unordered_set<PairKey, PairHash> touching, touching_now, entered_this_frame;
    std::vector<Entry> entries;
    PhysicsWorld::ContactObserver observer;
    std::vector<StepListener*> listeners;
    bool telling_listeners = false;  // a listener's call is running
    std::int64_t dispatching = -1;   // the step of the contact being dispatched

    /// A Bullet world with nothing in it and no history: Bullet's pair and
    /// contact order follows what a world has seen, so each level starts in
    /// a world that has seen nothing (the same run then plays the same).
    void make_world() {
        // Torn down from the user to the used: the world points to all the others, and the
        // dispatcher takes its memory from the pools of `config`.
        world.reset();
        ghost_pairs.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
        // A level touches a few dozen contact pairs at once; Bullet's default pools
        // (4096 of each) would hold megabytes for nothing. A full pool falls back
        // to the heap, so this bounds memory, not what the world can do.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = 256;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        config = std::make_unique<btDefaultCollisionConfiguration>(pools);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        ghost_pairs = std::make_unique<btGhostPairCallback>();
        // Bullet keeps a ghost's own list of overlaps through this callback. The pair cache stores
        // a bare pointer to it, so `ghost_pairs` has to stay alive as long as pairs can change.
        broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghost_pairs.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        // Sleeping course geometry keeps its bounds; whatever moves is kept awake.
        world->setForceUpdateAllAabbs(false);
    }

    // --- Structure -----------------------------------------------------------
    SceneObject* rigid_owner(SceneObject& o) const {
        // Walks up from the object itself to the nearest one whose Rigidbody is enabled, that is,
        // listed in `rigidbodies`. A disabled one is passed over, so its colliders go to a body
        // further up or become course geometry.
        for (SceneObject* s = &o; s; s = s->parent()) {
            if (auto* rb = s->get_component<Rigidbody>())
                if (std::find(rigidbodies.begin(), rigidbodies.end(), rb) != rigidbodies.end()) return s;
        }
        return nullptr;
    }

    // If the object comes back and touches the same thing, that counts as a new contact. Entries
    // already queued stay and are sorted out in `dispatch`.
    void forget_pairs(const SceneObject* o) {
        std::erase_if(touching, [o](const PairKey& k) { return k.a == o || k.b == o; });
    }

    void take_out(Body& b) {
        if (b.in_world) world->removeRigidBody(b.rb.get());
        b.in_world = false;
    }

    // Expects the body to be out of the world. Bullet reads flags, groups and bounds when a body
    // is added, which is why changes of mode are wrapped in `take_out` and `put_in`.
    void put_in(Body& b) {
        if (b.rigidbody) world->addRigidBody(b.rb.get(), kBodyGroup, kBodyMask);
        else world->addRigidBody(b.rb.get(), kSolidGroup, kSolidMask);
        b.in_world = true;
    }

    // The client is told while the Bullet vehicle still exists, and the vehicle goes before the
    // raycaster it points to. The entry itself stays in the list, which lets callers loop over
    // `vehicles` meanwhile.
    void drop_vehicle(Vehicle& v) {
        if (!v.vehicle) return;
        world->removeAction(v.vehicle.get());
        v.client->vehicle_lost();
        v.vehicle.reset();
        v.raycaster.reset();
        v.body = nullptr;
    }

    // Vehicles on the body go first, as they point to its Bullet body. Erasing from `bodies` frees
    // `b`, so it has to come last. Colliders are only let go of here: a caller that wants them
    // placed again must queue them beforehand.
    void destroy_body(Body* b) {
        for (auto& v : vehicles)
            if (v->body == b) drop_vehicle(*v);
        take_out(*b);
        for (BoxCollider* c : b->colliders) collider_body.erase(c);
        live.erase(b->serial);
        forget_pairs(b->object);
        body_of.erase(b->object);
        std::erase_if(bodies, [b](const std::unique_ptr<Body>& p) { return p.get() == b; });
    }

    void destroy_trigger(Trigger* t) {
        world->removeCollisionObject(t->ghost.get());
        collider_trigger.erase(t->collider);
        live.erase(t->serial);
        forget_pairs(t->object);
        std::erase_if(triggers, [t](const std::unique_ptr<Trigger>& p) { return p.get() == t; });
    }

    // Only registers the body; the Bullet side is made by `build`, which `reconcile` reaches
    // because a new body starts out dirty. Any earlier body of the same object has to be destroyed
    // first, since `body_of` holds one for each object.
    Body& make_body(SceneObject& o, Rigidbody* rb) {
        auto b = std::make_unique<Body>();
        b->serial = next_serial++;
        b->object = &o;
        b->rigidbody = rb;
        b->node.kind = Node::Kind::Body;
        b->node.body = b.get();
        Body& ref = *b;
        body_of[&o] = &ref;
        live[ref.serial] = &o;
        bodies.push_back(std::move(b));
        return ref;
    }

    /// (Re)builds a body's shape and puts it into the world at its transform's pose.
    void build(Body& b) {
        b.dirty = false;
        const Pose frame = pose_of(*b.object);
        btVector3 velocity(0, 0, 0), spin(0, 0, 0);
        // A rebuild must not stop a moving body, so its motion is carried across. A body built for
        // the first time takes the motion set on its Rigidbody.
        if (b.rb) {
            velocity = b.rb->getLinearVelocity();
            spin = b.rb->getAngularVelocity();
        } else if (b.rigidbody) {
            velocity = to_bt(b.rigidbody->velocity);
            spin = to_bt(b.rigidbody->angularVelocity);
        }
        // Out of the world before the old shapes are freed: the world's pairs still refer to a
        // body with the old shape, and adding it again takes fresh bounds.
        take_out(b);
        b.boxes.clear();
        b.compound.reset();
        b.placeholder.reset();
        b.offset.setIdentity();
        if (!b.rigidbody && b.colliders.size() == 1) {
            // One box of course geometry: the Bullet body sits at the box's centre.
            b.boxes.push_back(std::make_unique<btBoxShape>(half_extents(*b.colliders[0])));
            b.shape = b.boxes[0].get();
            b.offset = collider_in(*b.colliders[0], frame);
        } else if (b.colliders.empty()) {
            // Bullet needs some shape for bounds and inertia, so a Rigidbody without colliders
            // gets a small sphere.
            b.placeholder = std::make_unique<btSphereShape>(0.1f);
            b.shape = b.placeholder.get();
        } else {
            // The first argument asks for a tree over the children, which is used only above four
            // boxes; the second reserves room for them.
            b.compound = std::make_unique<btCompoundShape>(b.colliders.size() > 4,
                                                           static_cast<int>(b.colliders.size()));
            for (BoxCollider* c : b.colliders) {
                btVector3 half = half_extents(*c);
                btTransform at = collider_in(*c, frame);
                // Only boxes lined up with the body's frame are cut, because the cut moves top and
                // bottom along the frame's y axis. Turned boxes stay whole.
                if (b.floor && at.getBasis() == btMatrix3x3::getIdentity()) {
                    // Cut the box at the floor, keeping at least a slab of it.
                    const float top = at.getOrigin().y() + half.y();
                    // A box from 0 to 1 with the floor at 0.3 keeps 0.3 to 1: half height 0.35,
                    // centre 0.65. With the floor at 2 the cut stops at 0.9, which leaves a slab
                    // 0.1 high. A floor below the box changes nothing.
                    const float bottom =
                        std::max(at.getOrigin().y() - half.y(), std::min(*b.floor, top - 0.1f));
                    half.setY((top - bottom) * 0.5f);
                    at.getOrigin().setY((top + bottom) * 0.5f);
                }
                b.boxes.push_back(std::make_unique<btBoxShape>(half));
                b.compound->addChildShape(at, b.boxes.back().get());
            }
            b.shape = b.compound.get();
        }
        const btTransform world_pose = to_bt(frame.position, frame.rotation) * b.offset;
        if (!b.rb) {
            // No motion state, as poses are set and read directly in this code. The mass of 0 is a
            // start value, which `apply_mode` replaces for a dynamic body.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.shape, btVector3(0, 0, 0));
            b.rb = std::make_unique<btRigidBody>(info);
            b.rb->setUserPointer(&b.node);
        } else {
            // The Bullet body is kept across rebuilds, so the pointers that a vehicle and its
            // raycaster hold to it stay good.
            b.rb->setCollisionShape(b.shape);
        }
        b.rb->setWorldTransform(world_pose);
        // Bullet derives a kinematic body's speed from the gap between this pose and the world
        // pose. Setting both keeps a placement from counting as a leap.
        b.rb->setInterpolationWorldTransform(world_pose);
        b.rb->setFriction(b.rigidbody ? kBodyFriction : kCourseFriction);
        b.rb->setRestitution(0);
        b.written = frame;
        b.previous = b.current = to_bt(frame.position, frame.rotation);
        if (b.rigidbody) {
            b.kinematic = b.rigidbody->isKinematic;
            apply_mode(b);
            b.rb->setLinearVelocity(b.kinematic ? btVector3(0, 0, 0) : velocity);
            b.rb->setAngularVelocity(b.kinematic ? btVector3(0, 0, 0) : spin);
            // Read back from Bullet, not from the Rigidbody: if the game set a new velocity just
            // before the rebuild, it still differs from this value and `sync_in` applies it.
            b.written_velocity = from_bt(b.rb->getLinearVelocity());
            b.written_spin = from_bt(b.rb->getAngularVelocity());
            // Fast, small bodies would pass through thin walls between two steps.
            btVector3 mn, mx;
            b.shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = mx - mn;
            float smallest = std::min({ext.x(), ext.y(), ext.z()});
            // Bullet sweeps a sphere along the path when a step moves the body farther than the
            // threshold. A body 0.5 across at its thinnest is swept above 0.2 a step, with a
            // radius of 0.15, small enough to fit inside it.
            b.rb->setCcdMotionThreshold(smallest * 0.4f);
            b.rb->setCcdSweptSphereRadius(smallest * 0.3f);
        } else {
            int flags = b.rb->getCollisionFlags() &
                        ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
            // Course geometry that has moved once stays kinematic through rebuilds. It is kept
            // awake because the world refreshes the bounds of active objects only.
            if (b.moving) {
                b.rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                b.rb->setActivationState(DISABLE_DEACTIVATION);
            } else {
                b.rb->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            }
        }
        put_in(b);
        b.kin_active = false;
    }

    /// Mass, inertia and flags of a Rigidbody's body for its current mode.
    void apply_mode(Body& b) {
        // setMassProps marks a massless body static; the flags are set after it.
        int flags = b.rb->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (b.kinematic) {
            b.rb->setMassProps(0, btVector3(0, 0, 0));
            b.rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.rb->setActivationState(DISABLE_DEACTIVATION);
        } else {
            // A mass of 0 would make the body static to Bullet, so a dynamic body has at least
            // 0.001. The shape must already be set, as the inertia comes from it.
            float m = std::max(0.001f, b.rigidbody->mass);
            btVector3 inertia(0, 0, 0);
            b.shape->calculateLocalInertia(m, inertia);
            b.rb->setMassProps(m, inertia);
            b.rb->setCollisionFlags(flags);
            b.rb->updateInertiaTensor();
            // A body marked as never sleeping, such as a vehicle's chassis, keeps that mark;
            // others are woken up.
            if (b.rb->getActivationState() != DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
            b.rb->activate(true);
        }
        // Stores the mass before clamping. A Rigidbody with mass 0 then compares equal in
        // `sync_in` and is not set up again every frame.
        b.mass = b.rigidbody->mass;
        // Bullet keeps gravity as a force scaled by mass, so it is set after the mass.
        b.rb->setGravity(world->getGravity());
        b.rb->clearForces();
    }

    Trigger& make_trigger(BoxCollider& c) {
        auto t = std::make_unique<Trigger>();
        t->serial = next_serial++;
        t->collider = &c;
        t->object = &c.gameObject();
        t->rigid_owner = rigid_owner(c.gameObject());
        t->box = std::make_unique<btBoxShape>(half_extents(c));
        t->ghost = std::make_unique<btPairCachingGhostObject>();
        t->ghost->setCollisionShape(t->box.get());
        // Bullet still finds contact points for such an object but does not push anything apart;
        // `collect_contacts` reads those points.
        t->ghost->setCollisionFlags(t->ghost->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
        t->node.kind = Node::Kind::Trigger;
        t->node.trigger = t.get();
        t->ghost->setUserPointer(&t->node);
        // Placed before it is added, so that the world takes its bounds at the right spot.
        place_trigger(*t);
        world->addCollisionObject(t->ghost.get(), kTriggerGroup, kTriggerMask);
        Trigger& ref = *t;
        collider_trigger[&c] = &ref;
        live[ref.serial] = ref.object;
        triggers.push_back(std::move(t));
        return ref;
    }

    // Moves only the ghost. For one already in the world the caller has to update its bounds as
    // well, as `sync_in` does.
    void place_trigger(Trigger& t) {
        t.written = pose_of(*t.object);
        t.ghost->setWorldTransform(to_bt(t.written.position, t.written.rotation) *
                                   btTransform(btQuaternion::getIdentity(), to_bt(t.collider->center)));
    }

    /// Places what was enabled since the last step; rebuilds changed shapes.
    void reconcile() {
        // The order matters: bodies for new Rigidbodies come first, so that `rigid_owner` and
        // `body_of` agree when colliders are handed out. Then colliders leave their old bodies and
        // join the new ones, empty course geometry goes, and shapes are built last, once for each
        // changed body.
        if (!dirty) return;
        dirty = false;
        for (Rigidbody* rb : rigidbodies) {
            SceneObject& o = rb->gameObject();
            auto it = body_of.find(&o);
            if (it != body_of.end() && it->second->rigidbody == rb) continue;
            if (it != body_of.end()) {
                // Course geometry of this object becomes part of the new body.
                for (BoxCollider* c : it->second->colliders) pending_colliders.push_back(c);
                // The colliders are queued above because this frees the body that lists them.
                destroy_body(it->second);
            }
            make_body(o, rb);
        }
        // Colliders of descendants now under a body of their own move to it.
        for (auto& b : bodies) {
            // This pass only queues what has to move; taking colliders out of the list being
            // walked would break the loop.
            if (b->rigidbody) continue;
            for (BoxCollider* c : b->colliders) {
                if (rigid_owner(c->gameObject())) {
                    pending_colliders.push_back(c);
                    b->dirty = true;
                }
            }
        }
        // Covers colliders that were enabled again as well as those found above: a collider is in
        // at most one solid body, so it leaves the old one first.
        for (BoxCollider* c : pending_colliders) {
            if (auto it = collider_body.find(c); it != collider_body.end()) {
                std::erase(it->second->colliders, c);
                it->second->dirty = true;
                collider_body.erase(it);
            }
        }
        for (BoxCollider* c : std::exchange(pending_colliders, {})) {
            SceneObject* owner = rigid_owner(c->gameObject());
            if (c->isTrigger) {
                make_trigger(*c);
                continue;
            }
            // Without a Rigidbody above it, a collider's own object hosts the body; several
            // colliders on one such object share it.
            SceneObject& host = owner ? *owner : c->gameObject();
            auto it = body_of.find(&host);
            Body& b = it != body_of.end() ? *it->second : make_body(host, nullptr);
            b.colliders.push_back(c);
            b.dirty = true;
            collider_body[c] = &b;
        }
        // Gathered first because `destroy_body` erases from `bodies`. A Rigidbody's body stays
        // even without colliders.
        std::vector<Body*> empty;
        for (auto& b : bodies)
            if (!b->rigidbody && b->colliders.empty()) empty.push_back(b.get());
        for (Body* b : empty) destroy_body(b);
        for (auto& b : bodies)
            if (b->dirty) build(*b);
    }

    // Remembers the pose of the Bullet body, to which `step` returns it after each step while it
    // stays parked.
    void park(Body& b) {
        b.parked = true;
        b.parked_at = b.rb->getWorldTransform();
        b.rb->setLinearVelocity(btVector3(0, 0, 0));
        b.rb->setAngularVelocity(btVector3(0, 0, 0));
    }

    Vehicle* vehicle_of(const Body& b) {
        for (auto& v : vehicles)
            if (v->body == &b && v->vehicle) return v.get();
        return nullptr;
    }

    /// A car let go at rest on its wheels is held there (see `is_parked`).
    void maybe_park(Body& b) {
        // Looks at the velocities on the Rigidbody and asks for exact zeros, so a car let go with
        // the slightest motion is simulated. Bodies without a vehicle are not parked.
        if (!b.dynamic() || !(b.rigidbody->velocity == Vec3{}) || !(b.rigidbody->angularVelocity == Vec3{}))
            return;
        if (Vehicle* v = vehicle_of(b); v && v->client->vehicle_resting(*v->vehicle)) park(b);
    }

    // Tries again at each refresh until the chassis has an enabled Rigidbody whose body is in the
    // world; until then the entry just waits.
    void make_vehicles() {
        for (auto& v : vehicles) {
            if (v->vehicle) continue;
            SceneObject* owner = rigid_owner(*v->chassis_object);
            if (!owner) continue;
            auto it = body_of.find(owner);
            if (it == body_of.end() || !it->second->in_world) continue;
            Body& b = *it->second;
            v->body = &b;
            v->raycaster =
                std::make_unique<WheelRaycaster>(world.get(), b.rb.get(), [](const btCollisionObject& o) {
                    // Finds the ground through the hit body's node. Its first collider speaks for
                    // the whole body, and anything without colliders counts as a plain road.
                    const auto* n = static_cast<const Node*>(o.getUserPointer());
                    if (!n || n->kind != Node::Kind::Body || !n->body || n->body->colliders.empty())
                        return GroundSurface{};
                    return n->body->colliders.front()->surface();
                });
            btRaycastVehicle::btVehicleTuning tuning;
            v->vehicle = std::make_unique<btRaycastVehicle>(tuning, b.rb.get(), v->raycaster.get());
            // Tells Bullet that x is the sideways axis, y is up and z is forward.
            v->vehicle->setCoordinateSystem(0, 1, 2);
            // Bullet stops moving a body that has rested for a while; a car standing still has to
            // stay awake to answer its wheels.
            b.rb->setActivationState(DISABLE_DEACTIVATION);
            ChassisGeometry g;
            btVector3 mn(-0.5f, -0.5f, -0.5f), mx(0.5f, 0.5f, 0.5f);
            // Measured in the object's frame. A chassis without colliders is described to the
            // client as a cube one unit across.
            if (b.shape && !b.colliders.empty()) b.shape->getAabb(b.offset, mn, mx);
            g.min = from_bt(mn);
            g.max = from_bt(mx);
            g.mass = b.rigidbody ? b.rigidbody->mass : 1;
            const float floor = v->client->chassis_floor(g);
            // The client picks the floor from the measured bounds, and the shape is rebuilt only
            // when that height is new. `g` keeps the bounds from before this rebuild.
            if (!b.floor || *b.floor != floor) {
                b.floor = floor;
                build(b);
            }
            v->client->build_vehicle(*v->vehicle, g);
            // Added once the client has set the vehicle up, since from here on each step updates
            // it. Parking comes last because it asks the client about the finished vehicle.
            world->addAction(v->vehicle.get());
            maybe_park(b);
        }
    }

    /// Reads what the game changed on the transforms and bodies since the last frame.
    void sync_in() {
        for (auto& bp : bodies) {
            Body& b = *bp;
            const Pose now = pose_of(*b.object);
            const btTransform target = to_bt(now.position, now.rotation) * b.offset;
            if (b.rigidbody) {
                // A change of mode takes the velocities from the Rigidbody when the body becomes
                // dynamic and zeros them when it becomes kinematic. It also ends parking, unless
                // the car is let go at rest.
                if (b.rigidbody->isKinematic != b.kinematic) {
                    take_out(b);
                    b.kinematic = b.rigidbody->isKinematic;
                    apply_mode(b);
                    if (!b.kinematic) {
                        b.rb->setLinearVelocity(to_bt(b.rigidbody->velocity));
                        b.rb->setAngularVelocity(to_bt(b.rigidbody->angularVelocity));
                    } else {
                        b.rb->setLinearVelocity(btVector3(0, 0, 0));
                        b.rb->setAngularVelocity(btVector3(0, 0, 0));
                    }
                    b.written_velocity = b.rigidbody->velocity;
                    b.written_spin = b.rigidbody->angularVelocity;
                    put_in(b);
                    b.parked = false;
                    if (!b.kinematic) maybe_park(b);
                }
                if (b.dynamic()) {
                    if (b.rigidbody->mass != b.mass) {
                        take_out(b);
                        apply_mode(b);
                        put_in(b);
                    }
                    if (!same_pose(now, b.written)) {
                        // Moved by the game (put back, lifted): go there, keep the motion.
                        b.rb->setWorldTransform(target);
                        b.rb->setInterpolationWorldTransform(target);
                        // Both poses are set so that the picture jumps with the object instead of
                        // gliding from the old place for a step.
                        b.previous = b.current = to_bt(now.position, now.rotation);
                        b.written = now;
                        b.rb->activate(true);
                        b.parked = false;
                    }
                    // A difference from the value last written is the sign that the game assigned
                    // a velocity; untouched fields leave Bullet's own motion alone.
                    if (!(b.rigidbody->velocity == b.written_velocity)) {
                        b.rb->setLinearVelocity(to_bt(b.rigidbody->velocity));
                        b.rb->activate(true);
                        b.parked = false;
                    }
                    if (!(b.rigidbody->angularVelocity == b.written_spin)) {
                        b.rb->setAngularVelocity(to_bt(b.rigidbody->angularVelocity));
                        b.rb->activate(true);
                        b.parked = false;
                    }
                    b.kin_active = false;
                    continue;
                }
            } else if (!b.moving) {
                // Course geometry stays static until its transform first changes. From then on it
                // is kinematic and is followed every frame that runs a step, moved or not.
                if (same_pose(now, b.written)) continue;
                b.moving = true;
                take_out(b);
                int flags = b.rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
                b.rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                b.rb->setActivationState(DISABLE_DEACTIVATION);
                put_in(b);
            }
            // Kinematic: follows its transform, spread over the frame's steps.
            b.kin_from = b.rb->getWorldTransform();
            b.kin_to = target;
            b.kin_active = true;
            b.written = now;
        }
        for (auto& t : triggers) {
            if (same_pose(pose_of(*t->object), t->written)) continue;
            place_trigger(*t);
            world->updateSingleAabb(t->ghost.get());
        }
    }

    // Reads Bullet's contact lists after a step, queues pairs that have just begun to touch and
    // wakes parked cars that something moving touches. Pairs that already touched are carried over
    // without an entry.
    void collect_contacts(std::int64_t step) {
        touching_now.clear();
        const int n = dispatcher->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            // Bullet keeps a manifold while two bounds overlap; without points the shapes do not
            // touch.
            if (points == 0) continue;
            auto* n0 = static_cast<Node*>(m->getBody0()->getUserPointer());
            auto* n1 = static_cast<Node*>(m->getBody1()->getUserPointer());
            if (!n0 || !n1) continue;
            bool trigger = n0->kind == Node::Kind::Trigger || n1->kind == Node::Kind::Trigger;
            std::uint64_t first = 0, second = 0;
            const SceneObject* a = nullptr;
            const SceneObject* b = nullptr;
            if (trigger) {
                if (n0->kind == n1->kind) continue;
                Trigger* t = n0->kind == Node::Kind::Trigger ? n0->trigger : n1->trigger;
                Body* other = n0->kind == Node::Kind::Body ? n0->body : n1->body;
                // Only Rigidbody bodies set off a trigger, and not the one the trigger belongs to:
                // a car would otherwise meet its own volumes all the time.
                if (!other->rigidbody || t->rigid_owner == other->object) continue;
                first = other->serial, second = t->serial;
                a = other->object, b = t->object;
            } else {
                Body* b0 = n0->body;
                Body* b1 = n1->body;
                if (!b0->dynamic() && !b1->dynamic()) continue;  // nothing moves of its own: no collision
                // Puts a dynamic body first, as entries name the moving side first. If both are
                // dynamic, Bullet's order stands.
                if (!b0->dynamic()) std::swap(b0, b1);
                first = b0->serial, second = b1->serial;
                a = b0->object, b = b1->object;
            }
            if (!trigger) {
                // Something moving touches a parked car: it takes part again.
                Body* b0 = n0->body;
                Body* b1 = n1->body;
                // Contact with course geometry that has not moved leaves the car parked; another
                // Rigidbody or a moving prop releases it.
                if (b0->parked && (b1->rigidbody || b1->moving)) b0->parked = false;
                if (b1->parked && (b0->rigidbody || b0->moving)) b1->parked = false;
            }
            float nearest = m->getContactPoint(0).getDistance();
            for (int k = 1; k < points; ++k) nearest = std::min(nearest, m->getContactPoint(k).getDistance());
            PairKey key{std::min(a, b), std::max(a, b), trigger};
            // Distances are negative when shapes overlap. A new pair 0.01 apart is ignored, at
            // -0.002 it begins, and back at 0.01 it still counts as touching, so a pair trembling
            // at the surface does not begin again and again.
            const bool was = touching.count(key) > 0;
            // A pair starts touching at a real overlap and stays so while Bullet keeps its points.
            if (!was && nearest > 0) continue;
            touching_now.insert(key);
            // A pair that parts and meets again within one frame's steps is queued once, with the
            // step of its first touch.
            if (!was && entered_this_frame.insert(key).second)
                entries.push_back({first, second, trigger, step});
        }
        touching.swap(touching_now);
    }

    void dispatch() {
        // Takes the whole queue before calling out. The game may remove bodies in response, so
        // each entry looks up both serials again.
        auto pending = std::exchange(entries, {});
        entered_this_frame.clear();
        for (const Entry& e : pending) {
            auto a = live.find(e.first);
            auto b = live.find(e.second);
            if (a == live.end() || b == live.end()) continue;  // left the world meanwhile
            SceneObject* oa = a->second;
            SceneObject* ob = b->second;
            if (!oa->active_in_hierarchy() || !ob->active_in_hierarchy()) continue;
            // Lets `contact_step` answer with the step of this contact while its handlers run,
            // even if later steps of the frame are already done.
            dispatching = e.step;
            if (observer) observer(*oa, *ob, e.trigger);
            if (e.trigger) engine.trigger_contact(*oa, *ob);
            else engine.collision_contact(*oa, *ob);
        }
        dispatching = -1;
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) { impl_->make_world(); }

// Refuses while anything is still registered, because that would point into the world being
// replaced. Leftover time and contact history are dropped; the step count, the serials, the
// observer and the step listeners carry on.
bool PhysicsWorld::begin_anew() {
    Impl& w = *impl_;
    if (!w.bodies.empty() || !w.triggers.empty() || !w.vehicles.empty() || !w.rigidbodies.empty() ||
        !w.pending_colliders.empty())
        return false;
    w.touching.clear();
    w.entries.clear();
    w.entered_this_frame.clear();
    w.make_world();
    accumulator_ = 0;
    return true;
}

// Everything leaves the Bullet world before it is freed, vehicles first because they point to
// bodies. Clients whose vehicle was built are told that it is lost.
PhysicsWorld::~PhysicsWorld() {
    Impl& w = *impl_;
    for (auto& v : w.vehicles) w.drop_vehicle(*v);
    for (auto& t : w.triggers) w.world->removeCollisionObject(t->ghost.get());
    for (auto& b : w.bodies) w.take_out(*b);
    w.vehicles.clear();
    w.triggers.clear();
    w.bodies.clear();
}

// The reference is good only until `begin_anew` replaces the world.
btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return *impl_->world; }

// Only notes the Rigidbody, and only once; its body is made at the next `refresh`.
void PhysicsWorld::add_body(Rigidbody& body) {
    Impl& w = *impl_;
    if (std::find(w.rigidbodies.begin(), w.rigidbodies.end(), &body) == w.rigidbodies.end())
        w.rigidbodies.push_back(&body);
    w.dirty = true;
}

// Takes effect at once, so no pointer to the Rigidbody is left behind. Its colliders are queued
// before the body that lists them is freed, and find their new place at the next `refresh`.
void PhysicsWorld::remove_body(Rigidbody& body) {
    Impl& w = *impl_;
    std::erase(w.rigidbodies, &body);
    auto it = w.body_of.find(&body.gameObject());
    if (it != w.body_of.end() && it->second->rigidbody == &body) {
        // Its colliders, if they stay, become course geometry again.
        for (BoxCollider* c : it->second->colliders) w.pending_colliders.push_back(c);
        w.destroy_body(it->second);
        w.dirty = true;
    }
    // Triggers stay in the world without an owner; clearing the pointer keeps it from dangling if
    // the object goes away.
    for (auto& t : w.triggers)
        if (t->rigid_owner == &body.gameObject()) t->rigid_owner = nullptr;
}

void PhysicsWorld::add_collider(BoxCollider& collider) {
    Impl& w = *impl_;
    if (std::find(w.pending_colliders.begin(), w.pending_colliders.end(), &collider) ==
        w.pending_colliders.end())
        w.pending_colliders.push_back(&collider);
    w.dirty = true;
}

// Forgets the collider at once, wherever it is: in the queue, as a trigger or in a solid body.
// Course geometry that loses its last collider goes entirely; any other body waits outside the
// world for its rebuild.
void PhysicsWorld::remove_collider(BoxCollider& collider) {
    Impl& w = *impl_;
    std::erase(w.pending_colliders, &collider);
    if (auto it = w.collider_trigger.find(&collider); it != w.collider_trigger.end())
        w.destroy_trigger(it->second);
    if (auto it = w.collider_body.find(&collider); it != w.collider_body.end()) {
        Body* b = it->second;
        std::erase(b->colliders, &collider);
        w.collider_body.erase(it);
        if (!b->rigidbody && b->colliders.empty()) {
            w.destroy_body(b);
        } else {
            // The shape still points at the box; take the body out until it is rebuilt.
            w.take_out(*b);
            b->boxes.clear();
            b->compound.reset();
            // The Bullet body must not keep pointing to a freed box, so it holds this small sphere
            // until `build` gives it a new shape.
            b->placeholder = std::make_unique<btSphereShape>(0.1f);
            b->shape = b->placeholder.get();
            b->rb->setCollisionShape(b->shape);
            b->dirty = true;
            w.dirty = true;
        }
    }
}

// Registers a client once; the Bullet vehicle follows at a `refresh`. Object and client are
// borrowed, so `remove_vehicle` has to be called before either goes away.
void PhysicsWorld::add_vehicle(SceneObject& chassis, VehicleClient& client) {
    Impl& w = *impl_;
    for (auto& v : w.vehicles)
        if (v->client == &client) return;
    auto v = std::make_unique<Vehicle>();
    v->chassis_object = &chassis;
    v->client = &client;
    w.vehicles.push_back(std::move(v));
}

// Does not call `vehicle_lost`, unlike `drop_vehicle`: here the client itself is leaving.
void PhysicsWorld::remove_vehicle(VehicleClient& client) {
    Impl& w = *impl_;
    for (auto& v : w.vehicles) {
        if (v->client != &client) continue;
        if (v->vehicle) {
            w.world->removeAction(v->vehicle.get());
            v->vehicle.reset();
            v->raycaster.reset();
        }
    }
    std::erase_if(w.vehicles, [&client](const std::unique_ptr<Vehicle>& v) { return v->client == &client; });
}

void PhysicsWorld::refresh() {
    impl_->reconcile();
    impl_->make_vehicles();
}

void PhysicsWorld::set_contact_observer(ContactObserver observer) { impl_->observer = std::move(observer); }

// `step` walks the list while it calls listeners, and adding to it then could move its storage.
// Listeners are called in the order in which they were added.
void PhysicsWorld::add_step_listener(StepListener& listener) {
    BL_ASSERT(!impl_->telling_listeners && "add_step_listener() called from inside a step listener's call");
    auto& ls = impl_->listeners;
    if (std::find(ls.begin(), ls.end(), &listener) == ls.end()) ls.push_back(&listener);
}

void PhysicsWorld::remove_step_listener(StepListener& listener) {
    BL_ASSERT(!impl_->telling_listeners &&
              "remove_step_listener() called from inside a step listener's call");
    std::erase(impl_->listeners, &listener);
}

std::int64_t PhysicsWorld::contact_step() const {
    return impl_->dispatching >= 0 ? impl_->dispatching : steps_;
}

// While a frame's steps run, the transforms still show the pose from before them; this gives a
// dynamic body's pose after the latest step. A parked body, whose transform is left alone, answers
// with that transform.
Pose PhysicsWorld::simulated_pose(const SceneObject& object) const {
    const Impl& w = *impl_;
    auto it = w.body_of.find(&object);
    if (it == w.body_of.end() || !it->second->dynamic() || it->second->parked) return pose_of(object);
    const btTransform& t = it->second->current;
    return {from_bt(t.getOrigin()), from_bt(t.getRotation())};
}

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    refresh();
    // Placing new things does not depend on time passing. Written this way, the test also stops a
    // dt that is not a number.
    if (!(dt > 0)) return;
    accumulator_ += dt;
    // The small addition makes up for rounding: 1.99995 steps of time count as 2. The remainder
    // may then fall just below zero, which is why it is clamped after the steps.
    int n = static_cast<int>(accumulator_ / kFixedStep + 1e-4f);
    if (n > kMaxStepsPerFrame) {
        n = kMaxStepsPerFrame;
        // Time beyond the limit is dropped, so a long pause slows the simulation down instead of
        // piling up steps for later frames.
        accumulator_ = static_cast<float>(n) * kFixedStep;
    }
    // Too little time for a step: it stays in the accumulator, and the game's changes wait on the
    // transforms until a step runs.
    if (n == 0) return;
    w.sync_in();
    for (int k = 0; k < n; ++k) {
        // The share of the frame's way reached at the end of this step: with 4 steps 0.25, 0.5,
        // 0.75 and 1.
        const float t = static_cast<float>(k + 1) / static_cast<float>(n);
        for (auto& b : w.bodies)
            if (b->kin_active) b->rb->setWorldTransform(lerp(b->kin_from, b->kin_to, t));
        w.telling_listeners = true;
        for (StepListener* l : w.listeners) l->before_step(steps_ + 1);
        w.telling_listeners = false;
        for (auto& v : w.vehicles) {
            if (!v->vehicle) continue;
            // Driving off ends parking before the step, so the car moves in this same step.
            if (v->body->parked && v->client->vehicle_driven()) v->body->parked = false;
            // The ground passed in comes from the rays of the step before. Only after it has been
            // read does `begin_step` start the count anew for the rays that this step casts.
            v->client->vehicle_tick(*v->vehicle, *v->body->rb, kFixedStep,
                                    v->raycaster->ground(v->vehicle->getNumWheels()));
            v->raycaster->begin_step();
        }
        for (auto& b : w.bodies)
            if (b->dynamic()) b->previous = b->current;
        // With 0 substeps Bullet runs exactly one step of the given length and keeps no time of
        // its own; the accumulator here does that.
        w.world->stepSimulation(kFixedStep, 0, kFixedStep);
        for (auto& b : w.bodies) {
            if (!b->dynamic()) continue;
            if (b->parked) {
                // Held where it was put: the springs' push and gravity cancel out, exactly.
                b->rb->setWorldTransform(b->parked_at);
                b->rb->setInterpolationWorldTransform(b->parked_at);
                b->rb->setLinearVelocity(btVector3(0, 0, 0));
                b->rb->setAngularVelocity(btVector3(0, 0, 0));
                continue;
            }
            // Takes the offset off again to get from the Bullet body to the object.
            b->current = b->rb->getWorldTransform() * b->offset.inverse();
        }
        w.collect_contacts(steps_ + 1);
        ++steps_;
        w.telling_listeners = true;
        for (StepListener* l : w.listeners) l->after_step(steps_);
        w.telling_listeners = false;
    }
    accumulator_ = std::max(0.0f, accumulator_ - static_cast<float>(n) * kFixedStep);
    // Simulated poses and motions back to the transforms and the bodies' fields.
    for (auto& b : w.bodies) {
        if (b->kin_active) {
            // Ends exactly on the target, without the rounding of the blend, so the next frame
            // starts from there.
            b->rb->setWorldTransform(b->kin_to);
            b->kin_active = false;
        }
        // A parked car's transform is left untouched, so it stays to the last digit where the game
        // put it.
        if (!b->dynamic() || b->parked) continue;
        Transform& tr = b->object->transform();
        tr.set_pose(from_bt(b->current.getOrigin()), from_bt(b->current.getRotation()));
        // Read back after the write: whatever the transform makes of the pose is what `sync_in`
        // will compare with.
        b->written = pose_of(*b->object);
        b->rigidbody->velocity = b->written_velocity = from_bt(b->rb->getLinearVelocity());
        b->rigidbody->angularVelocity = b->written_spin = from_bt(b->rb->getAngularVelocity());
    }
    for (auto& v : w.vehicles)
        if (v->vehicle) v->client->vehicle_moved(*v->vehicle);
    // Comes last, when transforms and velocities are up to date and no loop over the bodies is
    // running, so handlers can add or remove things.
    w.dispatch();
}

// Blends the last two simulated poses by the share of a step still in the accumulator. The picture
// trails the simulation by up to one step but moves evenly when frames and steps do not line up.
Pose PhysicsWorld::render_pose(const SceneObject& object) const {
    const Impl& w = *impl_;
    auto it = w.body_of.find(&object);
    if (it == w.body_of.end() || !it->second->dynamic()) return pose_of(object);
    const Body& b = *it->second;
    btTransform t = lerp(b.previous, b.current, std::clamp(interpolation(), 0.0f, 1.0f));
    return {from_bt(t.getOrigin()), from_bt(t.getRotation())};
}

// A child whose solid colliders belong to a body further up is not found under its own name, only
// the object that hosts the body; triggers are found by their own object.
bool PhysicsWorld::contains(const SceneObject& object) const {
    const Impl& w = *impl_;
    if (w.body_of.count(&object)) return true;
    for (auto& t : w.triggers)
        if (t->object == &object) return true;
    return false;
}

bool PhysicsWorld::is_dynamic(const SceneObject& object) const {
    auto it = impl_->body_of.find(&object);
    return it != impl_->body_of.end() && it->second->dynamic();
}

bool PhysicsWorld::is_parked(const SceneObject& object) const {
    auto it = impl_->body_of.find(&object);
    return it != impl_->body_of.end() && it->second->parked;
}

bool PhysicsWorld::is_moving_prop(const SceneObject& object) const {
    auto it = impl_->body_of.find(&object);
    return it != impl_->body_of.end() && it->second->moving;
}

// Counts bodies, not boxes: a Rigidbody with five solid colliders is one, while each trigger
// collider counts by itself.
std::size_t PhysicsWorld::object_count() const { return impl_->bodies.size() + impl_->triggers.size(); }

std::optional<Vec3> PhysicsWorld::ray_hit(Vec3 from, Vec3 to) const {
    // As the wheels see it: solid things only, no trigger volumes.
    RayHit hit = cast_ray(*impl_->world, to_bt(from), to_bt(to), btBroadphaseProxy::DefaultFilter, nullptr);
    if (!hit.object) return std::nullopt;
    // The fraction runs along the whole segment: from x = 0 to x = 10 with a fraction of 0.25 the
    // hit is at 2.5. A box that already holds the start is not hit.
    return from + (to - from) * hit.fraction;
}

}  // namespace bl
