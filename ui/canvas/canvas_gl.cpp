// The canvas on OpenGL 3.3 core: programs, targets, uploads and the two kinds
// of frame. Every frame is drawn with 4 samples a pixel into the canvas's own
// framebuffer and resolved (blitted) into the widget's; areas fill even-odd
// through the stencil. Invariants:
//   1. GL calls happen only with the canvas's context current: in Canvas::create,
//      in a frame (inside the widget's paint), in an upload and in release_gl;
//   2. the stencil holds 0 everywhere between fills of a 2-D frame (each
//      cover pass zeroes what its stencil pass touched);
//   3. a buffer or texture freed by its last owner outside a paint waits on
//      the registry's list and goes at the next GL moment; after release_gl
//      the registry is dead and every name it knew is 0.
#include <QOpenGLContext>
#include <QOpenGLDebugLogger>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "base/log.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_gl_qt.h"

namespace kolvo::ui::canvas {
namespace {

// Two log scopes: `create` reports the renderer under this one, while GL, shader, target and
// skipped-draw errors go under `kDraw`.
constexpr std::string_view kPresent = "lib_dorrick::present";
constexpr std::string_view kDraw = "lib_dorrick::draw";
// Both renderbuffers of a target take this count. A framebuffer whose attachments differ in sample
// count is incomplete, so the two must change together.
constexpr GLsizei kSamples = 4;
// Uniform block slots. `program` ties the blocks "View" and "Scene" to these numbers and the draw
// calls bind the buffers at them, so both sides must use the same constants.
constexpr GLuint kViewBinding = 0;
constexpr GLuint kSceneBinding = 1;
// The texture unit of the line pieces read as a buffer texture.
constexpr GLint kPiecesUnit = 1;

// ---- Shaders -------------------------------------------------------------

constexpr const char* kViewBlock = R"(#version 330 core
layout(std140) uniform View {
  float zoom; float pan_x; float pan_y; float width; float height;
  float opacity; float show_marked; float sign_x; float sign_y;
  float pad0; float pad1; float pad2;
};
vec2 screen(vec2 w) { return vec2(pan_x + w.x * sign_x * zoom, pan_y - w.y * sign_y * zoom); }
vec4 clip(vec2 p) { return vec4(p.x / width * 2.0 - 1.0, 1.0 - p.y / height * 2.0, 0.0, 1.0); }
// Corner `corner` (0 to 5) of a line piece from a to b drawn as a rectangle
// |line_width| pixels wide with square caps half the width beyond each end,
// whatever the zoom; a marked piece (negative width) is moved off screen
// while marks are hidden.
const float kAlong[6] = float[6](0.0, 1.0, 1.0, 0.0, 1.0, 0.0);
const float kSide[6] = float[6](1.0, 1.0, -1.0, 1.0, -1.0, -1.0);
vec4 line_corner(vec2 a, vec2 b, float line_width, int corner) {
  if (line_width < 0.0 && show_marked < 0.5) return vec4(2.0, 2.0, 0.0, 1.0);
  vec2 p0 = screen(a); vec2 p1 = screen(b); vec2 d = p1 - p0; float span = length(d);
  vec2 u = span > 0.0 ? d / span : vec2(1.0, 0.0);
  vec2 n = vec2(-u.y, u.x);
  float half_width = abs(line_width) * 0.5;
  vec2 start = p0 - u * half_width; vec2 end = p1 + u * half_width;
  vec2 base = mix(start, end, kAlong[corner]);
  return clip(base + n * half_width * kSide[corner]);
}
)";

// Positions are already logical screen pixels, so they go straight to `clip` without the pan and
// zoom of `screen`.
constexpr const char* kOverlayVs = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
out vec4 v_color; out vec2 v_uv;
void main() { gl_Position = clip(position); v_color = color; v_uv = vec2(0.0); }
)";

// One instance a piece, six vertices.
constexpr const char* kLineVs = R"(
layout(location = 0) in vec2 a;
layout(location = 1) in vec2 b;
layout(location = 2) in vec4 color;
layout(location = 3) in float line_width;
out vec4 v_color; out vec2 v_uv;
void main() {
  v_color = color; v_uv = vec2(0.0);
  gl_Position = line_corner(a, b, line_width, gl_VertexID);
}
)";

// The same rectangles from one plain draw of six vertices a piece, records
// read as a buffer texture (three two-word texels a 24-byte record). A
// software renderer runs an instanced draw's vertex work once an instance:
// tens of thousands of them cost far more than one draw of all vertices.
constexpr const char* kBufferLineVs = R"(
uniform usamplerBuffer pieces;
out vec4 v_color; out vec2 v_uv;
void main() {
  int piece = gl_VertexID / 6;
  int corner = gl_VertexID - piece * 6;
  uvec2 ends_a = texelFetch(pieces, piece * 3).xy;
  uvec2 ends_b = texelFetch(pieces, piece * 3 + 1).xy;
  uvec2 look = texelFetch(pieces, piece * 3 + 2).xy;
  vec2 a = uintBitsToFloat(ends_a); vec2 b = uintBitsToFloat(ends_b);
  v_color = vec4(float(look.x & 0xffu), float((look.x >> 8) & 0xffu), float((look.x >> 16) & 0xffu),
                 float(look.x >> 24)) / 255.0;
  v_uv = vec2(0.0);
  gl_Position = line_corner(a, b, uintBitsToFloat(look.y), corner);
}
)";

// The same as wide GL lines, two vertices a piece, each end moved out half
// the width for the square caps. A software renderer then rasterises one
// primitive a piece instead of two triangles, most of a hairline's cost.
constexpr const char* kBufferWideLineVs = R"(
uniform usamplerBuffer pieces;
flat out vec4 v_color;
void main() {
  int piece = gl_VertexID / 2;
  uvec2 look = texelFetch(pieces, piece * 3 + 2).xy;
  v_color = vec4(float(look.x & 0xffu), float((look.x >> 8) & 0xffu), float((look.x >> 16) & 0xffu),
                 float(look.x >> 24)) / 255.0;
  float line_width = uintBitsToFloat(look.y);
  if (line_width < 0.0 && show_marked < 0.5) {
    gl_Position = vec4(2.0, 2.0, 0.0, 1.0);
    return;
  }
  vec2 p0 = screen(uintBitsToFloat(texelFetch(pieces, piece * 3).xy));
  vec2 p1 = screen(uintBitsToFloat(texelFetch(pieces, piece * 3 + 1).xy));
  vec2 d = p1 - p0; float span = length(d);
  vec2 u = span > 0.0 ? d / span : vec2(1.0, 0.0);
  float half_width = abs(line_width) * 0.5;
  gl_Position = clip(gl_VertexID == piece * 2 ? p0 - u * half_width : p1 + u * half_width);
}
)";

// The stencil, cover and direct passes all run this shader, so the triangles that mark an area and
// those that colour it go through the same arithmetic and land on the same samples.
constexpr const char* kFillVs = R"(
layout(location = 0) in vec2 world;
layout(location = 1) in vec4 color;
out vec4 v_color; out vec2 v_uv;
void main() { gl_Position = clip(screen(world)); v_color = color; v_uv = vec2(0.0); }
)";

constexpr const char* kImageVs = R"(
layout(location = 0) in vec2 world;
layout(location = 1) in vec2 uv;
out vec4 v_color; out vec2 v_uv;
void main() { gl_Position = clip(screen(world)); v_color = vec4(1.0); v_uv = uv; }
)";

// Glyph corners are screen pixels like the overlay's, so text keeps its size at any zoom; zoom and
// pan have to be worked into the positions before they reach the list.
constexpr const char* kGlyphVs = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec4 v_color; out vec2 v_uv;
void main() { gl_Position = clip(position); v_color = color; v_uv = uv; }
)";

constexpr const char* kColorFs = R"(
in vec4 v_color; in vec2 v_uv;
out vec4 out_color;
void main() { out_color = v_color; }
)";

// One colour over the piece: nothing to interpolate.
constexpr const char* kFlatColorFs = R"(
flat in vec4 v_color;
out vec4 out_color;
void main() { out_color = v_color; }
)";

// `opacity` comes from the View block, which is why the fragment stages are given that block too.
// It scales alpha alone because colours are straight: a texel of alpha 0.8 at opacity 0.5 blends
// with 0.4.
constexpr const char* kImageFs = R"(
uniform sampler2D image;
in vec4 v_color; in vec2 v_uv;
out vec4 out_color;
void main() { vec4 texel = texture(image, v_uv); out_color = vec4(texel.rgb, texel.a * opacity); }
)";

// The atlas holds coverage in red, so the glyph's own colour is kept and its alpha scaled: alpha 1
// with coverage 0.25 blends a quarter of the colour over what lies beneath.
constexpr const char* kGlyphFs = R"(
uniform sampler2D image;
in vec4 v_color; in vec2 v_uv;
out vec4 out_color;
void main() { float coverage = texture(image, v_uv).r; out_color = vec4(v_color.rgb, v_color.a * coverage); }
)";

// Both faces lit alike (|n·l|), so the inside of a slab shows through its
// openings; the normal moves by the model-view itself, which holds rotations
// and translations only.
constexpr const char* kSolidVs = R"(#version 330 core
layout(std140) uniform Scene { mat4 model_view; mat4 projection; vec4 lamp; vec4 color; vec4 ambient; };
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 v_eye; out vec3 v_normal;
void main() {
  vec4 eye = model_view * vec4(position, 1.0);
  gl_Position = projection * eye;
  v_eye = eye.xyz;
  v_normal = (model_view * vec4(normal, 0.0)).xyz;
}
)";

// The lamp is a point in the eye's frame, so its direction is worked out per fragment. With
// ambient 0.3, a face turned 60° from the lamp gets 0.3 + 0.5 = 0.8 of its colour; one facing it
// gets 1.3, and the result is capped at 1 per channel. Alpha is passed on unlit.
constexpr const char* kSolidFs = R"(#version 330 core
layout(std140) uniform Scene { mat4 model_view; mat4 projection; vec4 lamp; vec4 color; vec4 ambient; };
in vec3 v_eye; in vec3 v_normal;
out vec4 out_color;
void main() {
  vec3 n = normalize(v_normal);
  vec3 l = normalize(lamp.xyz - v_eye);
  vec3 lit = ambient.rgb + vec3(abs(dot(n, l)));
  out_color = vec4(min(color.rgb * lit, vec3(1.0)), color.a);
}
)";

// Pads to four hex digits, the way GL codes are usually written: 1280 gives "0x0500". A full
// 32-bit code needs 10 characters and the terminator, so 16 bytes hold it.
std::string hex_code(unsigned code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", code);
  return text;
}

std::string version_text(int major, int minor) {
  return "version " + std::to_string(major) + "." + std::to_string(minor);
}

// The order is bound to the `kProgramOf` table in `CanvasState::use`, which is indexed by the
// enumerator's value. A new pipeline needs its entry there at the same position.
enum class Pipeline { overlay, lines, fill_stencil, fill_cover, image, glyphs, buffer_lines, fill_direct, wide_lines };

// One offscreen framebuffer with its two attachments. The size is filled in after the framebuffer
// proves complete, and a framebuffer name of 0 means there are no targets.
struct Targets {
  GLuint framebuffer = 0;
  GLuint color = 0;
  GLuint second = 0;  // stencil (2-D) or depth (3-D)
  std::uint32_t width = 0, height = 0;
};

}  // namespace

namespace detail {

// The GL names handed out in batches and images, so a lost context can free
// them all, and those freed outside a GL moment.
struct Registry {
  // Cleared when the canvas lets go of its GL objects. From then on a dying batch or image leaves
  // the lists alone, as nobody will empty them again.
  bool alive = true;
  // Plain pointers that own nothing: the batches own the buffers. Each entry is put in by the
  // upload and taken out by the buffer's destructor, so no pointer outlives its object while the
  // registry is alive.
  std::set<GlBuffer*> buffers;
  std::set<GlTexture*> textures;
  // Names whose owners are gone but which GL still holds. `free_dead` deletes them at the start of
  // the next frame, or in `release`.
  std::vector<GLuint> dead_buffers;
  std::vector<GLuint> dead_textures;
};

struct GlBuffer {
  GLuint name = 0;
  // Weak, so a batch that outlives its canvas does not keep the registry going. It also marks the
  // origin: `buffer_of` compares it with the canvas's own registry to reject batches of another
  // canvas.
  std::weak_ptr<Registry> registry;
  // Makes no GL call, because the last copy of a batch may be dropped while another context, or
  // none, is current. The name is queued instead. A name of 0 has nothing left to delete.
  ~GlBuffer() {
    if (auto r = registry.lock(); r && r->alive) {
      r->buffers.erase(this);
      if (name != 0) r->dead_buffers.push_back(name);
    }
  }
};

struct GlTexture {
  GLuint name = 0;
  std::weak_ptr<Registry> registry;
  // Works as the buffer's destructor does, with the texture lists.
  ~GlTexture() {
    if (auto r = registry.lock(); r && r->alive) {
      r->textures.erase(this);
      if (name != 0) r->dead_textures.push_back(name);
    }
  }
};

struct CanvasState {
  // Borrowed, not owned. It is compared with the current context before uploads and in the
  // canvas's destructor.
  QOpenGLContext* context = nullptr;
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  // Asked anew whenever the name is needed and not kept, since the widget's framebuffer can be
  // replaced between frames.
  std::function<std::uint32_t()> target_framebuffer;
  std::shared_ptr<Registry> registry = std::make_shared<Registry>();
  std::unique_ptr<QOpenGLDebugLogger> debug_logger;
  std::string renderer;
  CanvasCounts counts;
  // Switched by `gl::set_painting`. While it is false both kinds of frame are refused and counted
  // in `frames_refused`.
  bool painting = false;
  // Set once by `release` and never cleared: afterwards uploads return nothing and frames are
  // refused.
  bool released = false;
  GLuint bound_program = 0;  // within a frame; 0 between frames

  // overlay, lines, fill, image, glyphs, buffer lines, wide lines
  static constexpr int kPrograms = 7;
  // Indexed alike with `vaos`: the vertex array at an index carries the attribute setup of the
  // program at the same index. Indices follow the list above, from overlay at 0 to wide lines at
  // 6.
  GLuint programs[kPrograms] = {};
  GLuint vaos[kPrograms] = {};
  GLuint view_buffer = 0;
  GLuint pieces_texture = 0;         // the buffer texture the buffer lines read
  GLint max_buffer_texels = 0;       // GL_MAX_TEXTURE_BUFFER_SIZE
  // The widest GL line the context draws: 0 in a forward-compatible context,
  // which refuses lines wider than a pixel.
  float widest_line = 0;
  Targets targets_2d;
  std::optional<CanvasImage> glyph_atlas;

  // Made on the first 3-D frame.
  bool scene_made = false;
  // May stay 0 after the scene is made, when the shaders do not build. The 3-D frame then shows
  // the clear colour without the mesh.
  GLuint solid_program = 0;
  GLuint solid_vao = 0;
  GLuint scene_buffer = 0;
  Targets targets_3d;

  // `Canvas`'s constructor is private and `std::make_unique` cannot reach it; this struct is a
  // friend and can call `new` itself.
  static std::unique_ptr<Canvas> make_unique(std::unique_ptr<CanvasState> state) {
    return std::unique_ptr<Canvas>(new Canvas(std::move(state)));
  }
  static CanvasState& of(Canvas& canvas) { return *canvas.state_; }
  static const CanvasState& of(const Canvas& canvas) { return *canvas.state_; }

  // ---- GL helpers ----

  // GL calls against another context would touch that context's objects.
  bool current() const { return QOpenGLContext::currentContext() == context; }

  // Needs the canvas's context current. Both frame kinds call it before drawing and `release`
  // calls it before the registry dies, so queued names do not pile up past the next frame.
  void free_dead() {
    if (!registry->dead_buffers.empty()) {
      gl->glDeleteBuffers(static_cast<GLsizei>(registry->dead_buffers.size()), registry->dead_buffers.data());
      registry->dead_buffers.clear();
    }
    if (!registry->dead_textures.empty()) {
      gl->glDeleteTextures(static_cast<GLsizei>(registry->dead_textures.size()), registry->dead_textures.data());
      registry->dead_textures.clear();
    }
  }

  // Without a debug logger, errors are read back once a frame.
  void check_errors() {
    if (debug_logger) return;
    // GL may hold several error flags, so they are read until none is left. The bound of 16 ends
    // the loop even if the driver keeps reporting an error, as it can once a context is lost.
    for (int i = 0; i < 16; ++i) {
      const GLenum code = gl->glGetError();
      if (code == GL_NO_ERROR) break;
      log::error(kDraw, "OpenGL: error " + hex_code(code));
    }
  }

  // The parts are joined in the order given, as null-terminated strings (no lengths are passed).
  // The part with the `#version` line must therefore come first. Returns 0 after logging when
  // compilation fails, and leaves no shader object behind.
  GLuint compile(GLenum stage, std::initializer_list<const char*> parts, std::string_view label) {
    const GLuint shader = gl->glCreateShader(stage);
    std::vector<const char*> texts(parts);
    gl->glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), nullptr);
    gl->glCompileShader(shader);
    GLint ok = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      char text[1024] = {};
      gl->glGetShaderInfoLog(shader, sizeof text - 1, nullptr, text);
      log::error(kDraw, "OpenGL: the " + std::string(label) + " shader does not compile: " + text);
      gl->glDeleteShader(shader);
      return 0;
    }
    return shader;
  }

  // A program that does not build is logged and stays 0: its draws are skipped.
  GLuint program(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment,
                 std::string_view label) {
    // Both stages are compiled even if the first fails, so one run logs the faults of both.
    // Whichever did compile is deleted before giving up.
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, label);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, label);
    if (vs == 0 || fs == 0) {
      if (vs != 0) gl->glDeleteShader(vs);
      if (fs != 0) gl->glDeleteShader(fs);
      return 0;
    }
    const GLuint p = gl->glCreateProgram();
    gl->glAttachShader(p, vs);
    gl->glAttachShader(p, fs);
    gl->glLinkProgram(p);
    // Deleting here only marks the shaders: GL keeps them while they are attached, and they go
    // when the program does. Nothing else has to remember their names.
    gl->glDeleteShader(vs);
    gl->glDeleteShader(fs);
    GLint ok = 0;
    gl->glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok == 0) {
      char text[1024] = {};
      gl->glGetProgramInfoLog(p, sizeof text - 1, nullptr, text);
      log::error(kDraw, "OpenGL: the " + std::string(label) + " program does not link: " + text);
      gl->glDeleteProgram(p);
      return 0;
    }
    // GLSL 3.30 cannot state a block's binding in the shader text, so it is set after linking. A
    // program has one of the two blocks at most; the other lookup gives `GL_INVALID_INDEX` and is
    // passed over.
    for (const auto& [block, binding] : {std::pair{"View", kViewBinding}, std::pair{"Scene", kSceneBinding}}) {
      const GLuint index = gl->glGetUniformBlockIndex(p, block);
      if (index != GL_INVALID_INDEX) gl->glUniformBlockBinding(p, index, binding);
    }
    // Samplers are pointed at their units once, as the value stays with the program. `glUniform1i`
    // acts on the program in use, hence the bind around it; unbinding afterwards keeps GL in step
    // with `bound_program`, which is 0 when programs are built.
    for (const auto& [name, unit] : {std::pair{"image", 0}, std::pair{"pieces", kPiecesUnit}}) {
      const GLint sampler = gl->glGetUniformLocation(p, name);
      if (sampler < 0) continue;
      gl->glUseProgram(p);
      gl->glUniform1i(sampler, unit);
      gl->glUseProgram(0);
    }
    return p;
  }

  void build_2d() {
    // `kViewBlock` leads both stages of each 2-D program: it carries the `#version` line, the View
    // uniform and the helpers `screen`, `clip` and `line_corner`. The indices given here are the
    // ones `use` and `draw_line_pieces` rely on.
    programs[0] = program({kViewBlock, kOverlayVs}, {kViewBlock, kColorFs}, "canvas overlay");
    programs[1] = program({kViewBlock, kLineVs}, {kViewBlock, kColorFs}, "canvas lines");
    programs[2] = program({kViewBlock, kFillVs}, {kViewBlock, kColorFs}, "canvas fill");
    programs[3] = program({kViewBlock, kImageVs}, {kViewBlock, kImageFs}, "canvas image");
    programs[4] = program({kViewBlock, kGlyphVs}, {kViewBlock, kGlyphFs}, "canvas glyphs");
    programs[5] = program({kViewBlock, kBufferLineVs}, {kViewBlock, kColorFs}, "canvas buffer lines");
    programs[6] = program({kViewBlock, kBufferWideLineVs}, {kViewBlock, kFlatColorFs}, "canvas wide lines");
    // The two buffer-line programs read no attributes but still get a vertex array each, because
    // the core profile draws nothing without one bound.
    gl->glGenVertexArrays(kPrograms, vaos);
    GLint flags = 0;
    // Wide lines are allowed unless the context says it is forward-compatible; in that case
    // `widest_line` stays 0 and `draw_line_pieces` never picks the wide pipeline.
    gl->glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) == 0) {
      // Multisampled lines may be clamped to either range: the narrower counts.
      GLfloat aliased[2] = {0, 0}, smooth[2] = {0, 0};
      gl->glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, aliased);
      gl->glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, smooth);
      // Index 1 is the upper end of each range. With 10 for aliased and 7.5 for smooth lines the
      // limit becomes 7.5.
      widest_line = std::min(aliased[1], smooth[1]);
    }
    gl->glGenTextures(1, &pieces_texture);
    gl->glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &max_buffer_texels);
    // Line records step per instance; the six corners come from gl_VertexID.
    gl->glBindVertexArray(vaos[1]);
    // The divisor is part of the vertex array's state, so setting it once holds for later draws.
    // Locations 0 to 3 are the two ends, the colour and the width in `kLineVs`.
    for (GLuint loc = 0; loc < 4; ++loc) gl->glVertexAttribDivisor(loc, 1);
    gl->glBindVertexArray(0);
    gl->glGenBuffers(1, &view_buffer);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, view_buffer);
    // Room for the 12 floats of `view_uniform`. The storage is made once and each frame overwrites
    // its contents, so the size must follow the shader's block if that grows.
    gl->glBufferData(GL_UNIFORM_BUFFER, 48, nullptr, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, 0);
  }

  // Runs inside the first 3-D frame, so a canvas that shows only sheets never pays for it.
  void build_scene() {
    solid_program = program({kSolidVs}, {kSolidFs}, "solid");
    gl->glGenVertexArrays(1, &solid_vao);
    gl->glGenBuffers(1, &scene_buffer);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, scene_buffer);
    // Room for the 44 floats of `scene_uniform`, rewritten each 3-D frame.
    gl->glBufferData(GL_UNIFORM_BUFFER, 176, nullptr, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // Set even when the program did not build, so a failing shader is compiled and logged once and
    // not again at each frame.
    scene_made = true;
    ++counts.scenes_built;
  }

  void free_targets(Targets& t) {
    if (t.framebuffer != 0) gl->glDeleteFramebuffers(1, &t.framebuffer);
    const GLuint names[2] = {t.color, t.second};
    // GL ignores names of 0 here, so half-made or empty targets need no test of their own.
    gl->glDeleteRenderbuffers(2, names);
    // Back to name 0 and size 0, which makes the next `ensure_targets` build from scratch and a
    // second call here harmless.
    t = Targets{};
  }

  // Leaves the new renderbuffer bound; `ensure_targets` unbinds after making both.
  GLuint renderbuffer(GLenum format, std::uint32_t width, std::uint32_t height) {
    GLuint name = 0;
    gl->glGenRenderbuffers(1, &name);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, format, static_cast<GLsizei>(width),
                                         static_cast<GLsizei>(height));
    return name;
  }

  // Keeps targets of this size, else makes them anew; false (logged) when the
  // driver will not give a complete framebuffer, and the frame is skipped.
  bool ensure_targets(Targets& t, bool depth, std::uint32_t width, std::uint32_t height, int& made) {
    // The size must match exactly, as the resolve copies the whole target one to one: going from
    // 800×600 to 801×600 makes new targets, while repainting at 800×600 reuses them.
    if (t.framebuffer != 0 && t.width == width && t.height == height) return true;
    // The old pair goes before the new one is made, so the two never take up GPU memory together.
    free_targets(t);
    gl->glGenFramebuffers(1, &t.framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    t.color = renderbuffer(GL_RGBA8, width, height);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    t.second = renderbuffer(depth ? GL_DEPTH_COMPONENT32F : GL_STENCIL_INDEX8, width, height);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth ? GL_DEPTH_ATTACHMENT : GL_STENCIL_ATTACHMENT,
                                  GL_RENDERBUFFER, t.second);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      log::error(kDraw, "OpenGL: the canvas's " + std::to_string(width) + "×" + std::to_string(height) +
                                    " targets are incomplete (" + hex_code(status) + ")");
      // Deleting a framebuffer that is bound leaves binding 0, which need not be the widget's. The
      // widget's own is bound first so that painting after a skipped frame still reaches it.
      gl->glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer());
      free_targets(t);
      return false;
    }
    // Reached only with a complete framebuffer. After a failure the targets are empty, so the next
    // frame tries again.
    t.width = width;
    t.height = height;
    ++made;
    return true;
  }

  // 0 for a batch that is empty, comes from another canvas, or had its name zeroed by `release`. A
  // registry that is gone locks to null, which never equals this canvas's own.
  GLuint buffer_of(const VertexBatch& batch) const {
    if (!batch.buffer_ || batch.buffer_->registry.lock() != registry) return 0;
    return batch.buffer_->name;
  }

  // 0 when the batch holds fewer than `records` × `stride` bytes, as GL would
  // read beyond the buffer (the upload takes the count on trust).
  GLuint drawable(const VertexBatch& batch, std::uint64_t records, std::uint64_t stride, std::string_view what) {
    const GLuint name = buffer_of(batch);
    // A name of 0 is returned without a log line, since a batch left over from a lost context is
    // an ordinary case. Ten line pieces need 10 × 24 = 240 bytes: a batch of 240 passes, one of
    // 239 is logged and skipped. The product is taken in 64 bits, so a full 32-bit count does not
    // wrap.
    if (name == 0 || records * stride <= batch.byte_size()) return name;
    log::error(kDraw, "OpenGL: the canvas skipped " + std::string(what) + " of " + std::to_string(records) +
                          " records in " + std::to_string(batch.byte_size()) + " bytes");
    return 0;
  }

  // The same tests of origin and life as `buffer_of`, for textures.
  GLuint texture_of(const CanvasImage& image) const {
    if (!image.texture_ || image.texture_->registry.lock() != registry) return 0;
    return image.texture_->name;
  }

  std::optional<VertexBatch> upload(std::span<const std::uint8_t> bytes, std::uint64_t count) {
    // `released` is tested as well as the context, because the context can still be current after
    // `release`, and a buffer made then would be on no list to be freed from.
    if (count == 0 || bytes.empty() || released || !current()) return std::nullopt;
    if (count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    // `glBufferData` takes a signed size; anything larger would turn negative in the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max())) return std::nullopt;
    auto buffer = std::make_shared<GlBuffer>();
    buffer->registry = registry;
    gl->glGenBuffers(1, &buffer->name);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    // GL copies the bytes during this call, so the caller's span, often a temporary, need not live
    // on.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // From here on `release` can find the buffer and zero its name, whoever holds the batch by
    // then.
    registry->buffers.insert(buffer.get());
    VertexBatch batch;
    batch.buffer_ = std::move(buffer);
    batch.byte_size_ = bytes.size();
    batch.count_ = static_cast<std::uint32_t>(count);
    return batch;
  }

  std::optional<CanvasImage> upload_image(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 || released || !current()) return std::nullopt;
    // Widened before multiplying: even two sides of 2^31 - 1 give a product just under 2^64, so a
    // wrapped value can never match the span's length.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u != rgba.size()) {
      return std::nullopt;
    }
    auto texture = std::make_shared<GlTexture>();
    texture->registry = registry;
    gl->glGenTextures(1, &texture->name);
    gl->glBindTexture(GL_TEXTURE_2D, texture->name);
    // Rows are read with no padding between them. An alignment of 8 would expect four extra bytes
    // after each row of odd width.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete and sample as black.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    registry->textures.insert(texture.get());
    CanvasImage image;
    image.texture_ = std::move(texture);
    image.width_ = width;
    image.height_ = height;
    return image;
  }

  // A batch made for one frame alone, freed when the frame ends.
  GLuint frame_buffer(const std::vector<std::uint8_t>& bytes) {
    // An empty list gets no buffer. `draw_triangles` and `draw_glyphs` take 0 as nothing to draw,
    // and `draw_frame` does not delete it.
    if (bytes.empty()) return 0;
    GLuint name = 0;
    gl->glGenBuffers(1, &name);
    gl->glBindBuffer(GL_ARRAY_BUFFER, name);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STREAM_DRAW);
    return name;
  }

  // Program, stencil and colour-write state; false when the program did not
  // build.
  bool use(Pipeline p) {
    // Indexed by `Pipeline`, giving an index into `programs` and `vaos`. The three fill pipelines
    // all map to 2 and differ just in the stencil and colour state set below; wide lines, the
    // ninth enumerator, map to 6.
    static constexpr int kProgramOf[] = {0, 1, 2, 2, 3, 4, 5, 2, 6};
    const int index = kProgramOf[static_cast<int>(p)];
    if (programs[index] == 0) return false;
    // Stencil and cover of one area share their program and vertex array:
    // rebinding them per area would make the driver revalidate each draw.
    if (bound_program != programs[index]) {
      gl->glUseProgram(programs[index]);
      gl->glBindVertexArray(vaos[index]);
      bound_program = programs[index];
    }
    switch (p) {
      case Pipeline::fill_stencil:
        gl->glStencilFunc(GL_ALWAYS, 0, 0xff);
        // Each triangle flips all bits of the samples it covers: 0 becomes 0xff after one, 0 again
        // after two, 0xff after three. An odd count therefore marks the inside, and a hole covered
        // a second time falls out. Colour writes are off, so this pass leaves the picture alone.
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        break;
      case Pipeline::fill_cover:
        // Colours the samples the stencil pass left nonzero and zeroes them in the same draw. The
        // cover must enclose all of the area's stencil triangles: marks outside it would stay and
        // flip the parity of a later area.
        gl->glStencilFunc(GL_NOTEQUAL, 0, 0xff);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
      default:
        // The stencil test stays on through a 2-D frame, so the other pipelines have to pass it
        // unconditionally and leave its values alone. Without this, a draw after a fill would
        // inherit the cover's not-equal test and disappear.
        gl->glStencilFunc(GL_ALWAYS, 0, 0xff);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        break;
    }
    return true;
  }

  struct Attribute {
    GLuint location;
    GLint size;
    GLenum type;
    bool normalised;
    int offset;
  };

  // Binds a whole buffer at "slot 0" of the bound vertex array.
  void bind_vertices(GLuint buffer, GLsizei stride, std::initializer_list<Attribute> attributes) {
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (const Attribute& a : attributes) {
      gl->glEnableVertexAttribArray(a.location);
      // With a buffer bound, GL takes the pointer argument as a byte offset into it, hence the
      // cast from an integer.
      gl->glVertexAttribPointer(a.location, a.size, a.type, a.normalised ? GL_TRUE : GL_FALSE, stride,
                                reinterpret_cast<const void*>(static_cast<std::intptr_t>(a.offset)));
    }
  }

  void draw_triangles(GLuint buffer, std::uint32_t count) {
    if (buffer == 0 || !use(Pipeline::overlay)) return;
    // 24 bytes a vertex: two floats of position, then four of colour starting at byte 8.
    bind_vertices(buffer, 24, {{0, 2, GL_FLOAT, false, 0}, {1, 4, GL_FLOAT, false, 8}});
    gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  }

  // Blending off for what is opaque: the same pixels, and a software
  // renderer then skips reading back every sample it covers.
  void set_blending(bool opaque) {
    if (opaque) {
      gl->glDisable(GL_BLEND);
    } else {
      gl->glEnable(GL_BLEND);
    }
  }

  void draw_lines(const LinesItem& item) {
    if (!item.pieces) return;
    const GLuint buffer = drawable(*item.pieces, item.pieces->count(), 24, "line pieces");
    if (buffer == 0) return;
    set_blending(item.opaque);
    draw_line_pieces(item, buffer);
    // The argument means "opaque", so false turns blending back on. Images, the overlay and glyphs
    // set no blending of their own and depend on it.
    set_blending(false);
  }

  void draw_line_pieces(const LinesItem& item, GLuint buffer) {
    // One plain draw where the batch fits a buffer texture and six vertices
    // a piece fit a draw's count (wide lines where the pieces share a width
    // the context draws, else triangles); otherwise one instance a piece.
    const std::uint64_t count = item.pieces->count();
    // A record takes three texels, so a limit of 65,536 texels admits 21,845 pieces. The second
    // test keeps six vertices a piece within a signed 32-bit count, at most 357,913,941 pieces.
    // Larger batches take the instanced path.
    const bool fits = count * 3 <= static_cast<std::uint64_t>(std::max(max_buffer_texels, 0)) &&
                      count * 6 <= static_cast<std::uint64_t>(std::numeric_limits<GLsizei>::max());
    const bool wide = item.common_width >= 1 && item.common_width <= widest_line && programs[6] != 0;
    // `use` is reached only when the batch fits. If the buffer-line program did not build it
    // returns false, and the instanced draw below takes over.
    if (fits && use(wide ? Pipeline::wide_lines : Pipeline::buffer_lines)) {
      gl->glActiveTexture(GL_TEXTURE0 + kPiecesUnit);
      gl->glBindTexture(GL_TEXTURE_BUFFER, pieces_texture);
      // Gives the texture the batch's own buffer as its storage, without copying. Each texel is
      // two 32-bit words, 8 bytes, so a 24-byte record is texels 3n, 3n + 1 and 3n + 2, as the
      // shaders fetch them.
      gl->glTexBuffer(GL_TEXTURE_BUFFER, GL_RG32UI, buffer);
      if (wide) {
        gl->glLineWidth(item.common_width);
        gl->glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count * 2));
      } else {
        gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 6));
      }
      // Later texture binds that do not choose a unit expect unit 0.
      gl->glActiveTexture(GL_TEXTURE0);
      return;
    }
    if (!use(Pipeline::lines)) return;
    // The record's layout: end a at byte 0, end b at 8, the four colour bytes at 16 scaled from
    // 0–255 to 0–1, and the width at 20. The buffer-line shaders decode the same layout by hand,
    // so a change must reach both.
    bind_vertices(buffer, 24, {{0, 2, GL_FLOAT, false, 0}, {1, 2, GL_FLOAT, false, 8},
                               {2, 4, GL_UNSIGNED_BYTE, true, 16}, {3, 1, GL_FLOAT, false, 20}});
    gl->glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(item.pieces->count()));
  }

  void draw_fills(const FillsItem& item) {
    if (!item.batch.vertices) return;
    const GLuint buffer = drawable(*item.batch.vertices, item.batch.vertices->count(), 12, "fill vertices");
    if (buffer == 0) return;
    const std::uint32_t count = item.batch.vertices->count();
    set_blending(item.batch.opaque);
    draw_fill_ranges(item, buffer, count);
    set_blending(false);
  }

  // Draws the areas in list order, finishing the stencil and cover of one before starting the
  // next. They cannot be grouped by pass, as all areas share the one stencil.
  void draw_fill_ranges(const FillsItem& item, GLuint buffer, std::uint32_t count) {
    bool bound = false;
    for (const FillRange& range : item.batch.ranges) {
      // Hiding works at draw time by key, so areas can be switched on and off without uploading
      // the batch again. Ranges sharing a key are hidden together.
      if (item.hidden.contains(range.key)) continue;
      // A range outside the batch would read beyond the buffer: skipped.
      if (range.stencil_start > range.stencil_end || range.stencil_end > count ||
          range.cover_start > range.cover_end || range.cover_end > count) {
        continue;
      }
      // An area of no triangles (a piece of no area) draws nothing.
      if (range.direct && range.cover_start == range.cover_end) continue;
      // Returns instead of going on to the next range: the fill pipelines share one program, so if
      // it is missing here it is missing for the rest.
      if (!use(range.direct ? Pipeline::fill_direct : Pipeline::fill_stencil)) return;
      // The attributes are set after the first `use`, which binds the vertex array, and hold for
      // the rest of the batch because the three fill pipelines share that array. Hidden or skipped
      // ranges before it cost no GL calls.
      if (!bound) {
        bind_vertices(buffer, 12, {{0, 2, GL_FLOAT, false, 0}, {1, 4, GL_UNSIGNED_BYTE, true, 8}});
        bound = true;
      }
      if (range.direct) {
        gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.cover_start),
                         static_cast<GLsizei>(range.cover_end - range.cover_start));
        continue;
      }
      // The stencil pass comes first, as the cover draw below colours only what it has marked.
      gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.stencil_start),
                       static_cast<GLsizei>(range.stencil_end - range.stencil_start));
      // The result needs no check: this is the program the stencil pass has just used.
      use(Pipeline::fill_cover);
      gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.cover_start),
                       static_cast<GLsizei>(range.cover_end - range.cover_start));
    }
  }

  void draw_images(const ImagesItem& item) {
    for (const ImageQuad& quad : item.quads) {
      // A quad that lacks its image or vertices, or fails a test below, is passed over and the
      // others are still drawn.
      if (!quad.image || !quad.vertices) continue;
      const GLuint texture = texture_of(*quad.image);
      // Asks for the 6 × 16 = 96 bytes that the draw below reads, not for the batch's own count.
      const GLuint buffer = drawable(*quad.vertices, 6, 16, "an image quad");
      if (texture == 0 || buffer == 0 || !use(Pipeline::image)) continue;
      gl->glActiveTexture(GL_TEXTURE0);
      gl->glBindTexture(GL_TEXTURE_2D, texture);
      bind_vertices(buffer, 16, {{0, 2, GL_FLOAT, false, 0}, {1, 2, GL_FLOAT, false, 8}});
      gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    }
  }

  void draw_glyphs(GLuint buffer, std::uint32_t count) {
    if (buffer == 0 || !glyph_atlas) return;
    const GLuint texture = texture_of(*glyph_atlas);
    if (texture == 0 || !use(Pipeline::glyphs)) return;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    // 32 bytes a vertex: screen position, atlas position at byte 8, colour at byte 16.
    bind_vertices(buffer, 32, {{0, 2, GL_FLOAT, false, 0}, {1, 2, GL_FLOAT, false, 8}, {2, 4, GL_FLOAT, false, 16}});
    gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  }

  void begin_pass(const Targets& t, ClearColor clear, bool depth) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl->glViewport(0, 0, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height));
    // A scissor left on by other drawing would clip the clear, the frame and also the blit in
    // `end_pass`.
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_MULTISAMPLE);
    // `glClear` obeys the write masks, so colour, depth and stencil masks are opened before it.
    // With colour writes still off, the old picture would remain.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glClearColor(static_cast<GLfloat>(clear.r), static_cast<GLfloat>(clear.g), static_cast<GLfloat>(clear.b),
                     static_cast<GLfloat>(clear.a));
    if (depth) {
      gl->glDepthMask(GL_TRUE);
      gl->glClearDepth(1.0);
      gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gl->glEnable(GL_DEPTH_TEST);
      gl->glDepthFunc(GL_LESS);
      gl->glDisable(GL_STENCIL_TEST);
    } else {
      // The full mask also serves the fills: it lets the invert flip all eight bits and the cover
      // set them back to 0.
      gl->glStencilMask(0xff);
      gl->glClearStencil(0);
      gl->glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      gl->glDisable(GL_DEPTH_TEST);
      // Stays on for the whole 2-D frame; `use` sets a test that lets the other pipelines through.
      gl->glEnable(GL_STENCIL_TEST);
    }
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own source factor, one. Drawing alpha 0.5 over an opaque pixel gives 0.5 + 1 ×
    // 0.5 = 1, so the frame stays opaque. With the colour's factor it would be 0.25 + 0.5 = 0.75
    // and the window would turn partly see-through.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

  // Resolves the samples into the widget's framebuffer and leaves GL as Qt
  // expects it after a paint.
  void end_pass(const Targets& t) {
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_framebuffer());
    const auto w = static_cast<GLint>(t.width), h = static_cast<GLint>(t.height);
    // Copying from a multisampled to a single-sampled framebuffer averages the samples. GL asks
    // for source and destination rectangles of the same size in such a copy, so there is no
    // scaling here.
    gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer());
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    // Goes with the `glUseProgram(0)` above. If the old name stayed, the first `use` of the next
    // frame would skip binding its program and vertex array.
    bound_program = 0;
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glActiveTexture(GL_TEXTURE0 + kPiecesUnit);
    // Drops the buffer texture from its unit, which `draw_line_pieces` leaves bound.
    gl->glBindTexture(GL_TEXTURE_BUFFER, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glLineWidth(1);
  }

  void draw_frame(const DrawList& list, ClearColor clear) {
    if (!painting || released) {
      ++counts.frames_refused;
      return;
    }
    // A side of 0 is raised to 1, since a framebuffer with an empty attachment is incomplete and
    // the frame would be logged as failed. `draw_solid` refuses such a size instead.
    const std::uint32_t width = std::max<std::uint32_t>(list.surface_size[0], 1);
    const std::uint32_t height = std::max<std::uint32_t>(list.surface_size[1], 1);
    free_dead();
    // Tested before any of the frame's own buffers are made, so this early return leaves nothing
    // to free. The frame is then not counted in `frames_2d`.
    if (!ensure_targets(targets_2d, false, width, height, counts.targets_2d_made)) return;
    begin_pass(targets_2d, clear, false);

    const std::array<float, 12> view = view_uniform(list);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, view_buffer);
    gl->glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof view, view.data());
    gl->glBindBufferBase(GL_UNIFORM_BUFFER, kViewBinding, view_buffer);

    // Made and filled each frame, as these lists arrive as plain data, unlike the items, which
    // refer to batches uploaded earlier.
    const GLuint underlay = frame_buffer(triangle_vertex_bytes(list.underlay));
    const GLuint overlay = frame_buffer(triangle_vertex_bytes(list.overlay));
    const GLuint glyphs = frame_buffer(glyph_vertex_bytes(list.glyphs));

    draw_triangles(underlay, static_cast<std::uint32_t>(list.underlay.size()));
    // There is no depth test in this pass, so what is drawn later lies on top: underlay, items in
    // list order, overlay, then glyphs.
    for (const DrawItem& item : list.items) {
      if (const auto* lines = std::get_if<LinesItem>(&item)) draw_lines(*lines);
      if (const auto* fills = std::get_if<FillsItem>(&item)) draw_fills(*fills);
      if (const auto* images = std::get_if<ImagesItem>(&item)) draw_images(*images);
    }
    draw_triangles(overlay, static_cast<std::uint32_t>(list.overlay.size()));
    draw_glyphs(glyphs, static_cast<std::uint32_t>(list.glyphs.size()));

    end_pass(targets_2d);
    // Deleted after `end_pass` has unbound the vertex arrays and the array buffer. Empty lists
    // have the name 0 and are skipped.
    for (GLuint name : {underlay, overlay, glyphs}) {
      if (name != 0) gl->glDeleteBuffers(1, &name);
    }
    ++counts.frames_2d;
    check_errors();
  }

  void draw_solid(const VertexBatch* mesh, const SceneParams& params, std::uint32_t width, std::uint32_t height,
                  ClearColor clear) {
    // Refused before any GL work, so calling this outside a paint or with an empty size neither
    // builds the scene nor frees queued names.
    if (!painting || released || width == 0 || height == 0) {
      ++counts.frames_refused;
      return;
    }
    free_dead();
    if (!scene_made) build_scene();
    if (!ensure_targets(targets_3d, true, width, height, counts.targets_3d_made)) return;
    begin_pass(targets_3d, clear, true);
    const std::array<float, 44> scene = scene_uniform(params);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, scene_buffer);
    gl->glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof scene, scene.data());
    gl->glBindBufferBase(GL_UNIFORM_BUFFER, kSceneBinding, scene_buffer);
    // A null mesh, a batch from a lost context and one too short for its count all become 0 here.
    // The pass still runs, so the clear colour replaces the last frame.
    const GLuint buffer = mesh != nullptr ? drawable(*mesh, mesh->count(), 24, "a mesh") : 0;
    if (buffer != 0 && solid_program != 0) {
      // Bound directly and not through `use`, whose tables cover the 2-D programs. `bound_program`
      // stays 0, and `end_pass` unbinds the program.
      gl->glUseProgram(solid_program);
      gl->glBindVertexArray(solid_vao);
      // 24 bytes a vertex: position, then the face normal at byte 12, as `mesh_vertex_bytes`
      // writes them.
      bind_vertices(buffer, 24, {{0, 3, GL_FLOAT, false, 0}, {1, 3, GL_FLOAT, false, 12}});
      gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh->count()));
    }
    end_pass(targets_3d);
    ++counts.frames_3d;
    check_errors();
  }

  // Deletes everything the canvas has made, so its context must be current. The order matters:
  // queued names go first, then the names still held by batches and images, and only then is the
  // registry marked dead.
  void release() {
    if (released) return;
    released = true;
    debug_logger.reset();
    free_dead();
    for (GlBuffer* b : registry->buffers) {
      gl->glDeleteBuffers(1, &b->name);
      // The batch may live on with its owner. With name 0, `owns` returns false for it and draws
      // skip it, so a name GL may since have handed out again is never used.
      b->name = 0;
    }
    for (GlTexture* t : registry->textures) {
      gl->glDeleteTextures(1, &t->name);
      t->name = 0;
    }
    registry->buffers.clear();
    registry->textures.clear();
    // From here the destructors of surviving batches and images queue nothing.
    registry->alive = false;
    free_targets(targets_2d);
    free_targets(targets_3d);
    for (GLuint p : programs) {
      if (p != 0) gl->glDeleteProgram(p);
    }
    gl->glDeleteVertexArrays(kPrograms, vaos);
    gl->glDeleteBuffers(1, &view_buffer);
    gl->glDeleteTextures(1, &pieces_texture);
    // The 3-D objects exist only if a solid was ever drawn.
    if (scene_made) {
      if (solid_program != 0) gl->glDeleteProgram(solid_program);
      gl->glDeleteVertexArrays(1, &solid_vao);
      gl->glDeleteBuffers(1, &scene_buffer);
    }
    // The atlas's texture was deleted in the loop above, so this frees only the record, and its
    // destructor finds the registry dead.
    glyph_atlas.reset();
  }
};

}  // namespace detail

Canvas::Canvas(std::unique_ptr<detail::CanvasState> state) : state_(std::move(state)) {}

Canvas::~Canvas() {
  // Without a current context the names go with the context itself; the
  // registry dies either way so that surviving batches free nothing.
  if (state_ && !state_->released) {
    if (QOpenGLContext::currentContext() == state_->context) {
      state_->release();
    } else {
      state_->registry->alive = false;
      for (detail::GlBuffer* b : state_->registry->buffers) b->name = 0;
      for (detail::GlTexture* t : state_->registry->textures) t->name = 0;
    }
  }
}

std::optional<VertexBatch> Canvas::upload_vertices(std::span<const std::uint8_t> bytes, std::uint64_t count) {
  return state_->upload(bytes, count);
}

LinesItem Canvas::upload_lines(std::span<const LinePiece> pieces) {
  LinesItem item;
  // The byte vector is a temporary that lives until the call returns, long enough for GL to copy
  // it.
  item.pieces = state_->upload(line_piece_bytes(pieces), pieces.size());
  // Leaves before `front()`, which an empty span does not have. The item then has no pieces and
  // `draw_lines` skips it.
  if (pieces.empty()) return item;
  item.common_width = std::abs(pieces.front().width);
  item.opaque = true;
  for (const LinePiece& piece : pieces) {
    // Signs are ignored, so a marked piece of -1.5 shares a width with one of 1.5. Widths 1 and 2
    // give 0, and it stays 0 from there on, even if the remaining pieces agree with the first.
    if (std::abs(piece.width) != item.common_width) item.common_width = 0;
    if (piece.rgba[3] != 255) item.opaque = false;
  }
  return item;
}

std::optional<VertexBatch> Canvas::upload_mesh(std::span<const float> values) {
  const std::vector<std::uint8_t> bytes = mesh_vertex_bytes(values);
  // Whole triangles only, three vertices each: 20 floats make 2 triangles, 6 vertices and 144
  // bytes, with the last two floats dropped, matching `mesh_vertex_bytes`.
  return state_->upload(bytes, static_cast<std::uint64_t>(values.size() / 9) * 3);
}

std::optional<CanvasImage> Canvas::upload_image(int width, int height, std::span<const std::uint8_t> rgba) {
  return state_->upload_image(width, height, rgba);
}

// Can be called without a current context. If this drops the last copy of the old atlas, its
// texture is queued and deleted at the start of the next frame.
void Canvas::set_glyph_atlas(std::optional<CanvasImage> atlas) { state_->glyph_atlas = std::move(atlas); }

// False for a batch of another canvas and for any batch once this canvas has been released, which
// tells the owner to upload again.
bool Canvas::owns(const VertexBatch& batch) const { return state_->buffer_of(batch) != 0; }

void Canvas::draw_frame(const DrawList& list, ClearColor clear) { state_->draw_frame(list, clear); }

void Canvas::draw_solid(const VertexBatch* mesh, const SceneParams& params, std::uint32_t width,
                        std::uint32_t height, ClearColor clear) {
  state_->draw_solid(mesh, params, width, height, clear);
}

const CanvasCounts& Canvas::counts() const { return state_->counts; }
const std::string& Canvas::renderer() const { return state_->renderer; }

namespace gl {

std::string no_context_message(std::string_view reason) {
  return "OpenGL has no context for the canvas: " + std::string(reason);
}

}  // namespace gl

// Checks the context step by step and fails with a message before anything is made in GL, so a
// failure leaves nothing to clean up. Shader failures do not fail it: they are logged and the
// draws concerned are skipped.
Result<std::unique_ptr<Canvas>> Canvas::create(QOpenGLContext* context, std::function<std::uint32_t()> target) {
  using gl::no_context_message;
  if (context == nullptr || !context->isValid()) return fail(no_context_message("none could be made"));
  const QSurfaceFormat format = context->format();
  const auto [major, minor] = format.version();
  // Versions 3.3 and up pass, such as 4.1; 3.2 does not. An ES context is refused whatever its
  // number, and " ES" is added to the message so that "version 3.2 ES" explains itself.
  if (context->isOpenGLES() || major < 3 || (major == 3 && minor < 3)) {
    // Below 3.3 the canvas's GLSL 330 programs cannot run.
    return fail(no_context_message(version_text(major, minor) + (context->isOpenGLES() ? " ES" : "")));
  }
  auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
  if (functions == nullptr || !functions->initializeOpenGLFunctions()) {
    return fail(no_context_message(version_text(major, minor) + " lacks the 3.3 core calls"));
  }
  auto state = std::make_unique<detail::CanvasState>();
  state->context = context;
  state->gl = functions;
  state->target_framebuffer = std::move(target);
  const auto* name = reinterpret_cast<const char*>(functions->glGetString(GL_RENDERER));
  // `glGetString` returns null on failure, and a `std::string` cannot be built from null.
  state->renderer = name != nullptr ? name : "an unnamed renderer";
  if (format.testOption(QSurfaceFormat::DebugContext)) {
    auto logger = std::make_unique<QOpenGLDebugLogger>();
    // Fails where the context lacks the debug extension. `debug_logger` then stays empty and
    // `check_errors` goes on polling after each frame.
    if (logger->initialize()) {
      QObject::connect(logger.get(), &QOpenGLDebugLogger::messageLogged, [](const QOpenGLDebugMessage& message) {
        // Other messages, such as performance hints, are dropped to keep the log to errors.
        if (message.type() == QOpenGLDebugMessage::ErrorType) {
          log::error(kDraw, "OpenGL: " + message.message().toStdString());
        }
      });
      // Synchronous, so a message arrives during the GL call that caused it and a breakpoint in
      // the handler shows the culprit.
      logger->startLogging(QOpenGLDebugLogger::SynchronousLogging);
      state->debug_logger = std::move(logger);
    }
  }
  log::info(kPresent, "the canvas draws with " + state->renderer + " (Gl)");
  state->build_2d();
  // Reports errors from the setup itself, which would otherwise surface after the first frame and
  // seem to belong to it.
  state->check_errors();
  return detail::CanvasState::make_unique(std::move(state));
}

namespace gl {

// Must be set back to false after the paint, or frames asked for elsewhere would be drawn with
// whatever context is current.
void set_painting(Canvas& canvas, bool painting) { detail::CanvasState::of(canvas).painting = painting; }

// To be called while the context is still current, before it goes away. The `Canvas` object
// remains usable as a shell: it refuses frames and uploads, and its destructor then has nothing
// left to free.
void release_gl(Canvas& canvas) { detail::CanvasState::of(canvas).release(); }

}  // namespace gl
}  // namespace kolvo::ui::canvas
