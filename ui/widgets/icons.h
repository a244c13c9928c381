// The window's embedded icons under ":/icons/": the form tabs' SVG icons
// (24 × 24, black strokes, tinted when drawn), the application icon and the
// CAM application's icon in five sizes.
#pragma once

namespace kolvo::ui::widgets {

// Registers the icon resources (again, if they were unregistered). Called
// before the first widget is made; needs no application.
void register_icons();

}  // namespace kolvo::ui::widgets
