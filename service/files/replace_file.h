// Writing a small file whole, so that a crash or a power cut leaves either
// the old content or the new, never an empty or half-written file: the bytes
// go to a temporary file beside the target (created exclusively, never
// through a link), are synced, renamed over the target, and the folder is
// synced. A link planted at the target is replaced, not followed. Writes of
// one target take turns (design/store's target lock).
//
// Used for the token file, the pack choice and the component library intake.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::service {

struct ReplaceOptions {
  mode_t file_mode = 0644;  // the new file's permission bits, whatever the umask
  // Missing folders above the file are created with these bits (umask
  // applied as well); none: a missing folder fails the write.
  std::optional<mode_t> folder_mode = 0755;
};

// Fails with the reason alone (the system's text, or "cannot create the
// folder {folder}: {reason}"); callers say which file it was.
Status replace_file(const std::string& path, std::string_view bytes, const ReplaceOptions& options = {});

// Creates the folder and every missing one above it with `mode`; fails with
// "cannot create the folder {folder}: {reason}".
Status create_folders(const std::string& folder, mode_t mode);

}  // namespace kolvo::service
