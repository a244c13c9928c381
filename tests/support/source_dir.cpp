/*
 * Hands out the source path that a macro fixes at compile time.
 */
#include "tests/support/source_dir.h"

namespace kolvo::test_support {

const char* source_dir() { return KOLVO_SOURCE_DIR_TEXT; }

}  // namespace kolvo::test_support
