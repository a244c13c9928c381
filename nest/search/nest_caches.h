// The nest's process-wide caches, emptied together (clear_nest_caches, declared
// in the public header) for tests and benchmarks that need a cold start.
#pragma once

#include "nest/nest_engine.h"
