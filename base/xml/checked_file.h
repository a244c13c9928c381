// The one reader of files a design, setting, product parameter or decal names.
// Such a name is outside input: read blindly, it would let a design make the
// program read any local file, block on a FIFO or a device, or swallow a huge
// file. So: absolute paths, regular files, at most 16 MiB, bytes handed back
// only once their content checks as the kind expected. Messages name the path
// and the reason, never the file's content.
//
// Which folders a name may reach (relative to a design's folder, say) is the
// caller's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo {

enum class CheckedFileKind {
  Svg,   // UTF-8 XML whose root element is svg (any prefix, any letter case)
  Png,   // the PNG signature
  Font,  // an sfnt header: TrueType, OpenType (CFF) or a font collection
  Text,  // any bytes: texts whose own parser checks them as it reads (YAML, TOML)
};

inline constexpr std::size_t kCheckedFileMaxBytes = 16 * 1024 * 1024;

// Fails with "{path}: {reason}", reasons being "the path is not absolute",
// "the path holds a NUL character", "not a regular file",
// "the file is larger than 16777216 bytes", the system's text for a failed
// open or read ("No such file or directory"), or "not an SVG document" /
// "not a PNG image" / "not a TrueType or OpenType font".
Result<std::string> read_checked_file(std::string_view path, CheckedFileKind kind,
                                      std::size_t max_bytes = kCheckedFileMaxBytes);

// The content check alone, for bytes that arrive another way (data URIs).
bool has_file_kind(std::string_view bytes, CheckedFileKind kind);

}  // namespace kolvo
