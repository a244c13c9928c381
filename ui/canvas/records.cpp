// The byte forms of the canvas's vertex records and uniforms: plain C++,
// tested without a display. The GPU reads them little-endian, which is this
// machine's order, so floats are copied as they lie in memory.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/numeric.h"
#include "ui/canvas/canvas.h"

// Each packer walks its records in order and appends their fields one after another with no
// padding, through put_float and put_bytes, into a buffer reserved at the exact final size. Field
// order and record size are therefore a contract with whatever reads the buffer, and a change to
// one must be made on both sides. The uniform builders return fixed arrays of floats whose slots
// are found by position alone. Nothing here keeps state between calls, and an empty span gives an
// empty buffer.
static_assert(std::endian::native == std::endian::little, "the canvas's vertex bytes are written little-endian");

namespace kolvo::ui::canvas {
namespace {

// Copies the bit pattern through memcpy, so a NaN or a negative zero arrives unchanged.
void put_float(std::vector<std::uint8_t>& out, float value) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

void put_bytes(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, 4>& rgba) {
  out.insert(out.end(), rgba.begin(), rgba.end());
}

}  // namespace

std::vector<std::uint8_t> triangle_vertex_bytes(std::span<const TriangleVertex> vertices) {
  std::vector<std::uint8_t> out;
  out.reserve(vertices.size() * 24);
  for (const TriangleVertex& v : vertices) {
    for (float f : {v.x, v.y, v.r, v.g, v.b, v.a}) put_float(out, f);
  }
  return out;
}

std::vector<std::uint8_t> line_piece_bytes(std::span<const LinePiece> pieces) {
  std::vector<std::uint8_t> out;
  // Four floats of ends, four colour bytes and the width: 16 + 4 + 4 = 24. The width keeps its
  // sign, since a negative one marks the piece.
  out.reserve(pieces.size() * 24);
  for (const LinePiece& p : pieces) {
    for (float f : {p.ax, p.ay, p.bx, p.by}) put_float(out, f);
    put_bytes(out, p.rgba);
    put_float(out, p.width);
  }
  return out;
}

std::vector<std::uint8_t> fill_vertex_bytes(std::span<const FillVertex> vertices) {
  std::vector<std::uint8_t> out;
  // The colour stays four single bytes rather than four floats, so a record is 8 + 4 = 12 bytes.
  out.reserve(vertices.size() * 12);
  for (const FillVertex& v : vertices) {
    put_float(out, v.x);
    put_float(out, v.y);
    put_bytes(out, v.rgba);
  }
  return out;
}

std::vector<std::uint8_t> image_vertex_bytes(std::span<const ImageVertex> vertices) {
  std::vector<std::uint8_t> out;
  out.reserve(vertices.size() * 16);
  for (const ImageVertex& v : vertices) {
    for (float f : {v.x, v.y, v.u, v.v}) put_float(out, f);
  }
  return out;
}

std::vector<std::uint8_t> glyph_vertex_bytes(std::span<const GlyphVertex> vertices) {
  std::vector<std::uint8_t> out;
  out.reserve(vertices.size() * 32);
  for (const GlyphVertex& v : vertices) {
    for (float f : {v.x, v.y, v.u, v.v, v.r, v.g, v.b, v.a}) put_float(out, f);
  }
  return out;
}

std::vector<std::uint8_t> mesh_vertex_bytes(std::span<const float> values) {
  // Nine floats make a triangle and the division drops a remainder: 17 values give one triangle, 8
  // give none.
  const std::size_t triangles = values.size() / 9;
  std::vector<std::uint8_t> out;
  // Three corners of six floats, position then normal: 3 * 6 * 4 = 72 bytes.
  out.reserve(triangles * 72);
  for (std::size_t t = 0; t < triangles; ++t) {
    const float* p = values.data() + t * 9;
    // Single precision throughout, so the normal is the one the shader's
    // lighting expects bit for bit whatever the caller's machine.
    const float e1x = p[3] - p[0], e1y = p[4] - p[1], e1z = p[5] - p[2];
    const float e2x = p[6] - p[0], e2y = p[7] - p[1], e2z = p[8] - p[2];
    // Cross product of the two edges, so the corner order decides which way the normal points:
    // (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
    float nx = e1y * e2z - e1z * e2y;
    float ny = e1z * e2x - e1x * e2z;
    float nz = e1x * e2y - e1y * e2x;
    const float length_squared = nx * nx + ny * ny + nz * nz;
    // False for a triangle without area and also for a NaN, so both take the fixed +z normal
    // instead of dividing by zero.
    if (length_squared > 0.0f) {
      const float length = std::sqrt(length_squared);
      nx /= length;
      ny /= length;
      nz /= length;
    } else {
      nx = 0.0f;
      ny = 0.0f;
      nz = 1.0f;
    }
    for (int corner = 0; corner < 3; ++corner) {
      for (int axis = 0; axis < 3; ++axis) put_float(out, p[corner * 3 + axis]);
      put_float(out, nx);
      put_float(out, ny);
      put_float(out, nz);
    }
  }
  return out;
}

// Mirrors travel as a factor of -1 or 1; the last three zeros fill the array up to twelve floats.
std::array<float, 12> view_uniform(const DrawList& list) {
  return {static_cast<float>(list.zoom),
          static_cast<float>(list.pan_x),
          static_cast<float>(list.pan_y),
          static_cast<float>(list.width),
          static_cast<float>(list.height),
          static_cast<float>(list.opacity),
          list.show_marked ? 1.0f : 0.0f,
          list.mirror_x ? -1.0f : 1.0f,
          list.mirror_y ? -1.0f : 1.0f,
          0.0f,
          0.0f,
          0.0f};
}

// Slots 0-15 hold the model view, 16-31 the projection, then come the lamp, colour and ambient in
// fours.
std::array<float, 44> scene_uniform(const SceneParams& params) {
  std::array<float, 44> out{};
  std::copy(params.model_view.begin(), params.model_view.end(), out.begin());
  std::copy(params.projection.begin(), params.projection.end(), out.begin() + 16);
  out[32] = params.lamp[0];
  out[33] = params.lamp[1];
  out[34] = params.lamp[2];
  out[35] = 1.0f;
  for (int channel = 0; channel < 4; ++channel) {
    // Channel 0 is the lowest byte: 0xff000080 gives 128/255 in slot 36 and 1 in slot 39.
    out[36 + channel] = static_cast<float>((params.color >> (8 * channel)) & 0xffu) / 255.0f;
  }
  out[40] = params.ambient;
  out[41] = params.ambient;
  out[42] = params.ambient;
  out[43] = 1.0f;
  return out;
}

std::uint32_t physical_pixels(double logical, double ratio) {
  const double product = logical * ratio;
  if (!std::isfinite(product) || product <= 0.0) return 0;
  const double rounded = round_half_away(product);
  // Tested after rounding, because 4294967295.6 rounds up to 2^32, which the cast below could not
  // hold.
  if (rounded >= 4294967296.0) return 0;
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace kolvo::ui::canvas
