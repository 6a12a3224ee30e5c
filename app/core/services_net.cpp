#include "app/core/app.h"

namespace app {

void install_net_services(App& app) { (void)app; }

}  // namespace app
