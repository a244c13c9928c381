// How the canvas widget makes and tends its `Canvas`: the GL side's entry
// points that the plain header keeps out of sight. Qt thread; each call with
// the widget's context current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"
#include "ui/canvas/canvas.h"

class QOpenGLContext;

namespace kolvo::ui::canvas::gl {

// Makes the canvas of `context` (current): checks for a 3.3 core context,
// compiles the 2-D programs, logs the renderer. `target_framebuffer` names
// the framebuffer a frame is resolved into (the widget's own, which Qt may
// remake on resize). Fails with the user's one-line sentence and nothing made.
Result<std::unique_ptr<Canvas>> make_canvas(QOpenGLContext* context, std::function<std::uint32_t()> target_framebuffer);

// Marks the span of the widget's paint, the only span in which the canvas
// draws.
void set_painting(Canvas& canvas, bool painting);

// The context is about to go: frees every GL object the canvas and its
// batches hold (context current). Batches made before then draw nothing.
void release_gl(Canvas& canvas);

// The message when there is no canvas: "OpenGL has no context for the
// canvas: " and the reason.
std::string no_context_message(std::string_view reason);

}  // namespace kolvo::ui::canvas::gl
