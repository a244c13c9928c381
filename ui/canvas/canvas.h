// The GPU canvas of one window: 2-D sheets (line pieces and even-odd filled
// areas in world units) and the lit 3-D solid of the picker's preview, drawn
// with OpenGL 3.3 core into a 4-sample target resolved into the window.
// Plain C++; the GL work is in canvas_gl.cpp. Conventions:
//   - screen space is logical pixels, origin top left, y down; world space
//     has y up the screen unless mirrored;
//   - colours are straight (not premultiplied) RGBA;
//   - every call is for the Qt thread, and drawing happens only inside the
//     widget's paint (`on_paint`); a draw asked for elsewhere draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

class QOpenGLContext;

namespace kolvo::ui::canvas {

namespace detail {
struct GlBuffer;
struct GlTexture;
struct CanvasState;
}  // namespace detail

// A GPU vertex buffer; `count` is vertices or line instances, never 0.
// Copies share the buffer, freed with the last copy. After its canvas's GL
// context is lost the batch draws nothing and its owner uploads again
// (`Canvas::owns`).
class VertexBatch {
 public:
  std::uint64_t byte_size() const { return byte_size_; }
  std::uint32_t count() const { return count_; }

 private:
  friend struct detail::CanvasState;
  std::shared_ptr<detail::GlBuffer> buffer_;
  std::uint64_t byte_size_ = 0;
  std::uint32_t count_ = 0;
};

// An RGBA8 texture for image quads or as the glyph atlas (coverage in red).
// Shared like a batch; sampled linearly, clamped at the edges.
class CanvasImage {
 public:
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  friend struct detail::CanvasState;
  std::shared_ptr<detail::GlTexture> texture_;
  int width_ = 0;
  int height_ = 0;
};

struct ClearColor {
  double r = 0, g = 0, b = 0, a = 1;
};

// Screen-space triangle vertex of the underlay and overlay lists.
struct TriangleVertex {
  float x = 0, y = 0;
  float r = 0, g = 0, b = 0, a = 1;
};

// Line piece instance, 24 bytes on the GPU: ends a and b in world units, the
// colour as four bytes (red first), the width in logical pixels (negative:
// a marked piece, shown only with `show_marked`).
struct LinePiece {
  float ax = 0, ay = 0, bx = 0, by = 0;
  std::array<std::uint8_t, 4> rgba{};
  float width = 0;
};

// Fill vertex, 12 bytes on the GPU: world x, y and the colour as four bytes.
struct FillVertex {
  float x = 0, y = 0;
  std::array<std::uint8_t, 4> rgba{};
};

// Image vertex, 16 bytes on the GPU: world x, y and texture u, v.
struct ImageVertex {
  float x = 0, y = 0, u = 0, v = 0;
};

// Glyph vertex, 32 bytes on the GPU: screen x, y, atlas u, v, colour.
struct GlyphVertex {
  float x = 0, y = 0, u = 0, v = 0;
  float r = 0, g = 0, b = 0, a = 1;
};

// The byte forms of the records above, little-endian as the GPU reads them;
// each reserves its whole length at once.
std::vector<std::uint8_t> triangle_vertex_bytes(std::span<const TriangleVertex> vertices);
std::vector<std::uint8_t> line_piece_bytes(std::span<const LinePiece> pieces);
std::vector<std::uint8_t> fill_vertex_bytes(std::span<const FillVertex> vertices);
std::vector<std::uint8_t> image_vertex_bytes(std::span<const ImageVertex> vertices);
std::vector<std::uint8_t> glyph_vertex_bytes(std::span<const GlyphVertex> vertices);

// From triangles of nine floats (p0, p1, p2): three vertices of position then
// face normal (e1 × e2 normalised; (0, 0, 1) if degenerate), 72 bytes a
// triangle, input winding kept. A trailing partial triangle is ignored.
std::vector<std::uint8_t> mesh_vertex_bytes(std::span<const float> values);

// One area's vertex ranges [start, end): stencil triangles whose coverage
// parity is the area (holes included), and the cover quad. A convex area
// (`direct`) has no stencil range: its cover triangles cover each point once
// and draw straight onto the frame, sparing a software renderer a pass.
struct FillRange {
  std::string key;
  std::uint32_t stencil_start = 0, stencil_end = 0;
  std::uint32_t cover_start = 0, cover_end = 0;
  bool direct = false;
};

struct FillBatch {
  std::vector<FillRange> ranges;
  std::optional<VertexBatch> vertices;
  // Every alpha 255: drawn without blending.
  bool opaque = false;
};

struct ImageQuad {
  std::optional<CanvasImage> image;
  std::optional<VertexBatch> vertices;  // six image vertices
};

// `common_width`: every piece's |width|, 0 when they differ. Pieces of one
// width are drawn as wide GL lines where the context allows (one primitive a
// piece, same rectangle with square caps); opaque pieces without blending.
struct LinesItem {
  std::optional<VertexBatch> pieces;
  float common_width = 0;
  bool opaque = false;
};
struct FillsItem {
  FillBatch batch;
  std::set<std::string> hidden;  // keys whose ranges are skipped (exact text)
};
struct ImagesItem {
  std::vector<ImageQuad> quads;
};
using DrawItem = std::variant<LinesItem, FillsItem, ImagesItem>;

struct DrawList {
  double width = 0, height = 0;  // logical size of the window
  std::vector<TriangleVertex> underlay;
  std::vector<DrawItem> items;  // world content, drawn in list order
  std::vector<TriangleVertex> overlay;
  std::array<std::uint32_t, 2> surface_size{};  // physical pixels
  std::vector<GlyphVertex> glyphs;              // six vertices a glyph
  double zoom = 1;                              // logical pixels per world unit
  double pan_x = 0, pan_y = 0;                  // screen position of the world origin
  double opacity = 1;                           // of images, 0 to 1
  bool mirror_x = false, mirror_y = false;
  bool show_marked = false;
};

// The view uniform (std140, 48 bytes): zoom, pan_x, pan_y, width, height,
// opacity, show_marked (1/0), sign_x, sign_y, three zero paddings.
std::array<float, 12> view_uniform(const DrawList& list);

// The matrices are column-major and already map depth onto -1..1.
struct SceneParams {
  std::array<float, 16> model_view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 16> projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 3> lamp{};  // in the eye's frame
  float ambient = 0;            // the same for red, green and blue
  std::uint32_t color = 0xffffffff;  // red in the lowest byte, alpha in the highest
};

// The scene uniform (std140, 176 bytes = 44 floats): model_view, projection,
// (lamp, 1), colour / 255, (ambient × 3, 1).
std::array<float, 44> scene_uniform(const SceneParams& params);

// For checks that targets are reused and the 3-D scene is built once.
struct CanvasCounts {
  int targets_2d_made = 0;
  int targets_3d_made = 0;
  int scenes_built = 0;
  int frames_2d = 0;
  int frames_3d = 0;
  int frames_refused = 0;  // asked for outside the paint, or of no size
};

class Canvas {
 public:
  // Called with the context current. `target_framebuffer` names the
  // framebuffer frames resolve into (Qt remakes the widget's on resize).
  // Fails with "OpenGL has no context for the canvas: …" without a 3.3 core
  // context.
  static Result<std::unique_ptr<Canvas>> create(QOpenGLContext* context,
                                                std::function<std::uint32_t()> target_framebuffer);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Uploads need the context current (inside `on_paint` or after
  // makeCurrent()); elsewhere they make nothing.
  //
  // Nothing for a count of 0, no bytes or a count beyond 32 bits. The count
  // is taken on trust; a draw whose count needs more bytes than the batch
  // holds is skipped and logged.
  std::optional<VertexBatch> upload_vertices(std::span<const std::uint8_t> bytes, std::uint64_t count);
  LinesItem upload_lines(std::span<const LinePiece> pieces);
  // Fewer than nine values make nothing.
  std::optional<VertexBatch> upload_mesh(std::span<const float> values);
  // Rows top first. Nothing unless the sizes are positive and the bytes are
  // exactly width × height × 4.
  std::optional<CanvasImage> upload_image(int width, int height, std::span<const std::uint8_t> rgba);
  // None at first: glyphs are then uploaded but not drawn.
  void set_glyph_atlas(std::optional<CanvasImage> atlas);

  // Made by this canvas, and so still holding its buffer.
  bool owns(const VertexBatch& batch) const;

  // Each side of `list.surface_size` at least 1.
  void draw_frame(const DrawList& list, ClearColor clear);
  // Physical pixels; nothing when a side is 0. Without a mesh only the clear
  // colour shows.
  void draw_solid(const VertexBatch* mesh, const SceneParams& params, std::uint32_t width, std::uint32_t height,
                  ClearColor clear);

  const CanvasCounts& counts() const;
  // GL_RENDERER.
  const std::string& renderer() const;

 private:
  friend struct detail::CanvasState;
  explicit Canvas(std::unique_ptr<detail::CanvasState> state);
  std::unique_ptr<detail::CanvasState> state_;
};

// Button codes of `on_press` / `on_release`.
inline constexpr int kLeftButton = 1;
inline constexpr int kMiddleButton = 2;
inline constexpr int kOtherButton = 0;

// Any member may be empty. Positions are logical pixels from the widget's
// top left; `control` is Control or Meta.
struct CanvasCallbacks {
  std::function<void(int width, int height, double ratio)> on_resize;
  std::function<void(bool exposed)> on_expose;
  std::function<void(double x, double y, int button, bool control, bool shift)> on_press;
  std::function<void(double x, double y, bool any_button)> on_move;
  std::function<void(double x, double y, int button, bool control, bool shift)> on_release;
  // Vertical wheel angle in eighths of a degree; false passes the wheel on.
  std::function<bool(double x, double y, double angle)> on_wheel;
  std::function<bool(int key, const std::string& text, bool control, bool shift, bool alt)> on_key;
  // The one place the owner calls `draw_frame` or `draw_solid`.
  std::function<void(Canvas& canvas)> on_paint;
};

// Rounded half away from zero; 0 (nothing drawn) for a size not positive,
// not finite or beyond 32 bits.
std::uint32_t physical_pixels(double logical, double ratio);

// A 3.3 context can be made and the platform is not `offscreen` (where a
// shown GL widget crashes Qt 6.4). False without a QApplication.
bool canvas_supported();

}  // namespace kolvo::ui::canvas
