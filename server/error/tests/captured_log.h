// The server tests' name for the one captured log of the tests.
#pragma once

#include "tests/support/captured_log.h"

namespace kolvo::server::testing {

using test_support::CapturedLog;

}  // namespace kolvo::server::testing
