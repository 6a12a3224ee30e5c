/*
 * Prints the broken contract to stderr and flushes it before aborting, which ends the process.
 */
#include "platform/engine/assert.h"

#include <cstdio>
#include <cstdlib>

namespace bl {

void assert_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "brisklane: %s:%d: contract broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace bl
