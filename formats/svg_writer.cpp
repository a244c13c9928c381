#include "formats/svg_writer.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/unicode.h"
#include "formats/number_formats.h"

namespace kolvo::formats {
namespace {

// Every layer word a writer puts first in a class list has a rule here, so no
// viewer falls back to its default black fill (a solid square at each datum
// corner, filled pin holes). Cuts are black, engraving red, pockets and
// countersinks blue (cleared to a depth, not cut through), veneer scoring
// green, the datum square grey (a reference, never machined), pin holes
// magenta (bored through the board and on into the spoilboard, deeper than
// a cut, from their own file) and the pin-check rings engraved red. The job
// README states the same convention.
constexpr std::string_view kStyle =
    ".cut{fill:none;stroke:#000;stroke-width:0.1}"
    ".engrave{fill:none;stroke:#f00;stroke-width:0.1}"
    ".engrave.filled{fill:#f00;stroke:none}"
    ".cut.pocket,.cut.countersink{stroke:#00f}"
    ".veneer{fill:none;stroke:#0a0;stroke-width:0.1}"
    ".datum{fill:none;stroke:#888;stroke-width:0.1}"
    ".pin{fill:none;stroke:#c0c;stroke-width:0.1}"
    ".pincheck{fill:none;stroke:#f00;stroke-width:0.1}";
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

void indent(std::string& out, std::size_t level) { out.append(2 * level, ' '); }

// The markup characters become entities; every other character is written
// as it stands, with three exceptions that would otherwise break the document:
// tab, line feed and carriage return become character references (a reader
// would turn them into spaces, and a raw line feed would split the element's
// line); the characters XML 1.0 cannot carry at all (the other C0 controls,
// U+FFFE and U+FFFF) and bytes that are not UTF-8 become U+FFFD.
void escape_into(std::string& out, std::string_view text) {
  const bool valid = unicode::is_valid_utf8(text);
  const std::u32string decoded = valid ? std::u32string() : unicode::decode_utf8(text);
  auto put = [&out](char32_t c) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\t': out += "&#9;"; return;
      case '\n': out += "&#10;"; return;
      case '\r': out += "&#13;"; return;
      default: break;
    }
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      unicode::append_utf8(out, c);
    }
  };
  if (valid) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte == 0xEF && text.substr(at, 2) == "\xEF\xBF" && at + 2 < text.size() &&
          (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
        put(0xFFFE);  // U+FFFE or U+FFFF
        at += 2;
      } else if (byte >= 0x80) {
        out += text[at];  // part of a valid multi-byte character
      } else {
        put(byte);
      }
    }
  } else {
    for (char32_t c : decoded) put(c);
  }
}

void text_attribute(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out += ' ';
  out += name;
  out += "=\"";
  escape_into(out, value);
  out += '"';
}

void text_attribute(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  if (value) text_attribute(out, name, std::string_view(*value));
}

void number_attribute(std::string& out, std::string_view name, const std::optional<double>& value) {
  if (!value) return;
  out += ' ';
  out += name;
  out += "=\"";
  write_svg_number(out, *value);
  out += '"';
}

void point_into(std::string& out, double x, double y) {
  write_svg_number(out, x);
  out += ' ';
  write_svg_number(out, y);
}

void arc_command(std::string& out, double radius, bool large, bool counter_clockwise, double x, double y) {
  out += " A ";
  write_svg_number(out, radius);
  out += ' ';
  write_svg_number(out, radius);
  out += " 0 ";
  out += large ? '1' : '0';
  out += ' ';
  out += counter_clockwise ? '1' : '0';
  out += ' ';
  point_into(out, x, y);
}

// The value a reader gets back from the written text of `value`.
double as_written(double value) {
  std::string text;
  write_svg_number(text, value);
  double back = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  return back;
}

// An SVG arc whose end point equals its start draws nothing. That happens for a
// full turn (end on the ray through the start: sweep 0 here) and for an arc of
// more than half a turn whose ends only meet once rounded to six decimals.
bool ends_meet_as_written(geometry::Point from, geometry::Point to, double sweep) {
  if (sweep == 0.0) return true;
  return std::fabs(sweep) > kPi && as_written(from.x) == as_written(to.x) && as_written(from.y) == as_written(to.y);
}

// The arc edge from `from` to `to` about the entry's centre, radius taken at the start.
void arc_edge(std::string& out, geometry::Point from, geometry::Point to, const geometry::EdgeArc& arc) {
  const geometry::Point c = arc.centre;
  const double radius = std::hypot(from.x - c.x, from.y - c.y);
  const double a0 = std::atan2(from.y - c.y, from.x - c.x);
  const double a1 = std::atan2(to.y - c.y, to.x - c.x);
  double sweep = a1 - a0;
  if (arc.clockwise && sweep > 0) sweep -= kTwoPi;
  if (!arc.clockwise && sweep < 0) sweep += kTwoPi;
  if (ends_meet_as_written(from, to, sweep)) {
    // Go round in two halves through the point half way along.
    geometry::Point half{2 * c.x - from.x, 2 * c.y - from.y};
    if (sweep != 0.0) {
      const double middle = a0 + sweep / 2;
      half = {c.x + radius * std::cos(middle), c.y + radius * std::sin(middle)};
    }
    arc_command(out, radius, false, !arc.clockwise, half.x, half.y);
    arc_command(out, radius, false, !arc.clockwise, to.x, to.y);
    return;
  }
  arc_command(out, radius, std::fabs(sweep) > kPi, !arc.clockwise, to.x, to.y);
}

}  // namespace

SvgStatus write_path_data(std::string& out, const geometry::Path& path, bool closed) {
  const auto& vertices = path.vertices;
  if (vertices.empty()) return fail(SvgError::invalid_argument("path geometry has no vertices"));
  out += "M ";
  point_into(out, vertices[0].x, vertices[0].y);
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    const geometry::Point to = vertices[i + 1];
    if (i >= path.arcs.size() || path.arcs[i].kind == geometry::EdgeArcKind::Straight) {
      out += " L ";
      point_into(out, to.x, to.y);
    } else {
      arc_edge(out, vertices[i], to, path.arcs[i]);
    }
  }
  if (closed) out += " Z";
  return {};
}

SvgWriter::SvgWriter(double width, double height) : width_(width), height_(height) { body_.reserve(256); }

void SvgWriter::begin_group(std::string_view class_name, std::string_view id, const GroupStyle& style) {
  indent(body_, depth_ + 1);
  body_ += "<g";
  text_attribute(body_, "class", class_name);
  text_attribute(body_, "id", id);
  text_attribute(body_, "fill", style.fill);
  number_attribute(body_, "fill-opacity", style.fill_opacity);
  text_attribute(body_, "stroke", style.stroke);
  number_attribute(body_, "stroke-width", style.stroke_width);
  text_attribute(body_, "stroke-dasharray", style.stroke_dasharray);
  text_attribute(body_, "stroke-linecap", style.stroke_linecap);
  text_attribute(body_, "stroke-linejoin", style.stroke_linejoin);
  body_ += ">\n";
  ++depth_;
}

void SvgWriter::title(std::string_view text) {
  indent(body_, depth_ + 1);
  body_ += "<title>";
  escape_into(body_, text);
  body_ += "</title>\n";
}

std::string_view svg_style_text() { return kStyle; }

SvgStatus SvgWriter::end_group() {
  if (depth_ == 0) return fail(SvgError::invalid_state("endGroup with no open group"));
  indent(body_, depth_);
  body_ += "</g>\n";
  --depth_;
  return {};
}

SvgStatus SvgWriter::path(std::span<const geometry::Path> paths, bool closed, std::string_view id,
                          std::string_view class_name) {
  const std::size_t start = body_.size();
  indent(body_, depth_ + 1);
  body_ += "<path";
  text_attribute(body_, "class", class_name);
  text_attribute(body_, "id", id);
  body_ += " d=\"";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) body_ += ' ';
    SvgStatus written = write_path_data(body_, paths[i], closed);
    if (!written) {
      body_.resize(start);
      return written;
    }
  }
  body_ += "\"/>\n";
  return {};
}

SvgStatus SvgWriter::check_finished() const {
  if (depth_ > 0) {
    return fail(SvgError::invalid_state(std::to_string(depth_) +
                                        " group(s) left open; call endGroup() to close them"));
  }
  if (!std::isfinite(width_) || !std::isfinite(height_)) {
    std::string size;
    write_svg_number(size, width_);
    size += " x ";
    write_svg_number(size, height_);
    return fail(SvgError::invalid_argument("the page size must be finite, got " + size));
  }
  return {};
}

std::string SvgWriter::head() const {
  std::string out;
  out.reserve(kStyle.size() + 200);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  write_svg_number(out, width_);
  out += "mm\" height=\"";
  write_svg_number(out, height_);
  out += "mm\" viewBox=\"0 0 ";
  point_into(out, width_, height_);
  out += "\">\n  <style>";
  out += kStyle;
  out += "</style>\n";
  return out;
}

constexpr std::string_view kTail = "</svg>\n";

SvgResult<std::string> SvgWriter::finish() const& {
  if (SvgStatus checked = check_finished(); !checked) return fail(checked.error());
  const std::string start = head();
  std::string out;
  out.reserve(start.size() + body_.size() + kTail.size());
  out += start;
  out += body_;
  out += kTail;
  return out;
}

SvgResult<std::string> SvgWriter::finish() && {
  if (SvgStatus checked = check_finished(); !checked) return fail(checked.error());
  const std::string start = head();
  const std::size_t size = start.size() + body_.size() + kTail.size();
  // Room for a line after the root's start tag besides, so that a stamp
  // put there moves the text in place.
  if (body_.capacity() < size + kFinishedSlack) body_.reserve(size + kFinishedSlack);
  body_.insert(0, start);
  body_ += kTail;
  depth_ = 0;
  return std::exchange(body_, std::string());
}

}  // namespace kolvo::formats
