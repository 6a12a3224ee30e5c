#include "app/sim/console.h"

namespace sim {

void add_level_commands(Console& c) { (void)c; }

}  // namespace sim
