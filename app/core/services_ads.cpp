#include "app/core/app.h"

namespace app {

void install_ads_services(App& app) { (void)app; }

}  // namespace app
