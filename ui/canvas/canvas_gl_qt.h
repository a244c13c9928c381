// How the canvas widget tends its `Canvas`: the GL side's entry points that
// the plain header keeps out of sight. Qt thread; each call with
// the widget's context current.
#pragma once

#include <string>
#include <string_view>

#include "ui/canvas/canvas.h"

namespace kolvo::ui::canvas::gl {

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
