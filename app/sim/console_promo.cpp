#include "app/sim/console.h"

namespace sim {

void add_promo_commands(Console& c) { (void)c; }

}  // namespace sim
