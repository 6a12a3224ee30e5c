#include "app/core/app.h"

namespace app {

void install_physics_services(App& app) { (void)app; }

}  // namespace app
