// The whole-plate signs: an ISO 7010 safety sign (its symbol, alone or with a
// message beside it) and a warning sign in the header-band layout (a dark
// border, a dark top band with a bare symbol and signal word, a bare panel
// below with the message in dark lettering).
//
// Millimetres, the plate spanning (0, 0) to (width, height), y up. A class
// form of size s is s tall and ratio × s wide.
#pragma once

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/art_record.h"
#include "mark/sign/sign_canvas.h"
#include "mark/sign/sign_records.h"

namespace kolvo::mark {

// 2 ÷ √3 for the warning triangle (an equilateral triangle of height 1 is
// that wide), 1 for the other forms.
double sign_class_ratio(SignClass sign_class);

// With `drawn`, each line drawn and its cap height are told there.
Result<mark_base::ArtRecord> draw_safety_sign(const SafetySignSpec& record, const Finish& finish, const Finish& message_finish,
                                              std::vector<DrawnLine>* drawn = nullptr);
Result<mark_base::ArtRecord> draw_warning_sign(const WarningSignSpec& record, const Finish& finish,
                                               const Finish& message_finish, std::vector<DrawnLine>* drawn = nullptr);

// The symbol's dark areas, centred on (x, y), appended to the dark rings. With
// the halo, the class form grown by the halo width goes first, so that inside
// a dark band it knocks out a bare field round the symbol.
Status draw_sign_symbol(SignCanvas& canvas, SymbolKind kind, SignClass sign_class, double x, double y, double size,
                        bool halo, double halo_width);

// Counter-clockwise, centred on (x, y); for a size of 0 or less,
// "a symbol's size must be above zero, got {size}".
Result<geometry::Polygon> sign_class_form(SignClass sign_class, double x, double y, double size);

}  // namespace kolvo::mark
