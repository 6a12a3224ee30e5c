#include "app/core/app.h"

namespace app {

void install_promo_services(App& app) { (void)app; }

}  // namespace app
