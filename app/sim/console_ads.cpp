#include "app/sim/console.h"

namespace sim {

void add_ads_commands(Console& c) { (void)c; }

}  // namespace sim
