// The checkout the tests read their fixtures from. It comes from one compiled
// file rather than a definition on every test's command line, so that the
// compiler cache can share test objects between checkouts in other folders.
#pragma once

namespace kolvo::test_support {

// The absolute path of the source tree, without a trailing separator.
const char* source_dir();

}  // namespace kolvo::test_support

#define KOLVO_SOURCE_DIR (::kolvo::test_support::source_dir())
