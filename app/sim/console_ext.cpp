// Commands of the subsystems that have none yet; each moves to its own file
// when its subsystem arrives.
#include "app/sim/console.h"

namespace sim {

void add_engine_commands(Console& c) { (void)c; }

}  // namespace sim
