/*
 * Defines an empty but complete type that others hold by value.
 */
#pragma once

struct Thing {};
