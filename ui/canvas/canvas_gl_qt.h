// The GL entry points the canvas widget uses, kept out of the plain header.
// Qt thread; each call with the widget's context current.
#pragma once

#include <string>
#include <string_view>

#include "ui/canvas/canvas.h"

namespace kolvo::ui::canvas::gl {

// The canvas draws only inside this span.
void set_painting(Canvas& canvas, bool painting);

// Before the context goes: frees every GL object of the canvas and its
// batches, which draw nothing after.
void release_gl(Canvas& canvas);

// "OpenGL has no context for the canvas: " and the reason.
std::string no_context_message(std::string_view reason);

}  // namespace kolvo::ui::canvas::gl
