/*
 * Holds a Thing by value, so including it needs low/thing.h too.
 */
#pragma once

#include "low/thing.h"

struct Api {
    Thing thing;
};
