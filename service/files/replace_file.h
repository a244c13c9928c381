// Writing a small file whole, so that a crash or a power cut leaves either
// the old content or the new, never an empty or half-written file, and writes
// of one target take turns: base's whole-file replace, under the names the
// service's users call it by.
#pragma once

#include "base/files/file_replace.h"

namespace kolvo::service {

using files::create_folders;
using files::ReplaceOptions;
using files::replace_file;

}  // namespace kolvo::service
