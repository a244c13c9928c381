// The process-wide caches of the nest, emptied together by tests and
// benchmarks that need a cold start: clear_nest_caches, which the nest's
// public header declares for the layers above.
#pragma once

#include "nest/nest_engine.h"
