// The one reader of files that a design, a setting, a product parameter or a
// decal names (SVG artwork, logos, sign images, fonts). Such a name is outside
// input: read blindly, it would let a design make the program read any local
// file, block on a FIFO or a device, or swallow a huge file. So this reader
// takes absolute paths only, regular files only, at most 16 MiB, and hands the
// bytes back only after their content has been checked for the kind the
// caller expects. Its messages name the path and the reason, never any of
// the file's content.
//
// A caller that resolves a name relative to a design's own folder passes the
// resolved absolute path; deciding which folders a name may reach is the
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

// The whole file, or an Error whose message is "{path}: {reason}", reasons
// being "the path is not absolute", "the path holds a NUL character", "not a
// regular file", "the file is larger than 16777216 bytes", the system's text
// for a failed open or read ("No such file or directory"), or "not an SVG
// document" / "not a PNG image" / "not a TrueType or OpenType font".
Result<std::string> read_checked_file(std::string_view path, CheckedFileKind kind,
                                      std::size_t max_bytes = kCheckedFileMaxBytes);

// The content check alone, for bytes that arrive another way (embedded data
// URIs): whether `bytes` are of the kind.
bool has_file_kind(std::string_view bytes, CheckedFileKind kind);

}  // namespace kolvo
