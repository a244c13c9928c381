// The panel SVG writer: an in-memory builder for documents in millimetres (the
// view box equals the page size), with a fixed style block (a rule for every
// layer word the board writers use: `cut`, `engrave`, `engrave filled`,
// pockets, veneer, datum, pins), nested groups and paths of lines and circular
// arcs. Coordinates are written as given, already page coordinates, y down;
// every number through write_svg_number.
//
// One element per line, LF endings, two spaces of indent per nesting level,
// the root's children at level 1.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/xml/svg_error.h"
#include "geometry/path.h"

namespace kolvo::formats {

// An absent member is not written.
struct GroupStyle {
  std::optional<std::string> fill;
  std::optional<double> fill_opacity;
  std::optional<std::string> stroke;
  std::optional<double> stroke_width;  // mm
  std::optional<std::string> stroke_dasharray;
  std::optional<std::string> stroke_linecap;
  std::optional<std::string> stroke_linejoin;
};

// One document; one thread at a time. A failed call leaves the writer as it was.
class SvgWriter {
 public:
  // Page of `width` x `height` mm; checked by finish.
  SvgWriter(double width, double height);

  // An empty class or id is not written. Attribute texts are escaped for XML
  // (&, <, >, " as entities; tab, line feed and carriage return as character
  // references; other control characters, U+FFFE, U+FFFF and invalid UTF-8 as
  // U+FFFD).
  void begin_group(std::string_view class_name = {}, std::string_view id = {}, const GroupStyle& style = {});
  // InvalidState when none is open.
  SvgStatus end_group();
  // A title element (what a viewer shows for the enclosing group), escaped as
  // an attribute is.
  void title(std::string_view text);
  // One path element whose `d` holds every path, space-separated; `closed`
  // ends each with Z. InvalidArgument, leaving nothing, for a path without
  // vertices.
  SvgStatus path(std::span<const geometry::Path> paths, bool closed, std::string_view id = {},
                 std::string_view class_name = {});
  // Appends text this writer's kind wrote before at the same depth, its groups
  // closed (a piece's group kept from an earlier document): the document reads
  // as if the calls that wrote it ran again.
  void append_written(std::string_view text) { body_ += text; }
  // InvalidState while groups are open, InvalidArgument
  // "the page size must be finite, got {w} x {h}" for a NaN or infinite page
  // (no reader could use it). The writer is unchanged and may go on writing.
  SvgResult<std::string> finish() const&;
  // Built in the writer's own text, which it gives up (leaving it empty): a
  // large document is never copied whole.
  SvgResult<std::string> finish() &&;

  double width() const { return width_; }
  double height() const { return height_; }
  std::size_t depth() const { return depth_; }
  const std::string& body() const { return body_; }

 private:
  // What a finished document may still have put in after its root's start
  // tag without moving to a larger text.
  static constexpr std::size_t kFinishedSlack = 256;

  SvgStatus check_finished() const;
  std::string head() const;

  std::string body_;
  double width_;
  double height_;
  std::size_t depth_ = 0;
};

// As finish writes it between <style> and </style>.
std::string_view svg_style_text();

// Appends one path's `d` text: "M x y", then " L x y" per straight edge or
// " A r r 0 large sweep x y" per arc edge, then " Z" when closed. Entry i of
// `path.arcs` is the edge from vertex i to i + 1; edges past its end, and
// Straight entries, are straight. An arc whose end lies on the ray from its
// centre through its start (a full turn), or a long arc whose ends become
// equal once written, is written as two half arcs, since an SVG arc between
// equal points draws nothing. Fails with InvalidArgument, appending nothing,
// for a path without vertices.
SvgStatus write_path_data(std::string& out, const geometry::Path& path, bool closed);

}  // namespace kolvo::formats
