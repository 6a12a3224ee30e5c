#include "app/sim/console.h"

namespace sim {

void add_driving_commands(Console& c) { (void)c; }

}  // namespace sim
