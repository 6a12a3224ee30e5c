#include <memory>

#include "app/core/app.h"
#include "game/promo/jar_loader.h"
#include "platform/android/desktop_java_bridge.h"
#include "platform/android/device_info.h"

namespace app {

namespace {

/// Binds JarLoader's class-wide operations to one engine for exactly as long
/// as that engine owns this binding (it is one of the engine's services).
class JarLoaderBinding {
public:
    explicit JarLoaderBinding(bl::Engine& engine) : engine_(engine) { JarLoader::bind_engine(&engine_); }
    ~JarLoaderBinding() { JarLoader::unbind_engine(&engine_); }
    JarLoaderBinding(const JarLoaderBinding&) = delete;
    JarLoaderBinding& operator=(const JarLoaderBinding&) = delete;

private:
    bl::Engine& engine_;
};

}  // namespace

void install_promo_services(App& app) {
    bl::Engine& engine = app.engine();
    engine.provide(std::make_shared<bl::DeviceInfo>(bl::DeviceInfo{app.data_dir(), 160.0f}));
    // No Java VM on the desktop: the stand-in plays the helper class.
    engine.provide<bl::JavaBridge>(
        std::make_shared<bl::DesktopJavaBridge>(bl::DesktopJavaBridge::Options{app.data_dir(), 160}));
    engine.provide(std::make_shared<JarLoaderBinding>(engine));
}

}  // namespace app
