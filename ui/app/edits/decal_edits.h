// The one way a change of the decal being edited reaches the server: every
// change of the decal card and every click that places the decal on the
// sheet becomes one `DecalChange`, applied to the editor's decal form, the
// centre kept on its placement, the form checked, and, when the decal that
// results differs from the one last sent, one merge patch of the decal sent
// on the writes lane (only the members that differ).
//
// Qt thread only. The editor's lock is held while the form changes and is
// released before the card, the status line or the request is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ui/app/pane_states.h"
#include "ui/core/decal_form.h"

namespace kolvo::ui {

// One change of the decal being edited.
struct DecalChange {
  struct Kind {
    DecalKind kind = DecalKind::Qr;
  };
  struct PayloadText {
    std::string text;
  };
  // The text of a chosen SVG file.
  struct PayloadSvg {
    std::string text;
  };
  // The centre in the part's own frame; the decal leaves its placement.
  struct Centre {
    double x = 0.0;
    double y = 0.0;
  };
  struct Size {
    double width = 0.0;
    double height = 0.0;
  };
  struct QuarterTurns {
    std::uint32_t turns = 0;
  };
  struct Block {
    std::string text;
  };
  // An engraving font name or a font file.
  struct Font {
    std::string text;
  };
  // `DecalPlacement::None` places the decal by its centre.
  struct Placement {
    DecalPlacement placement = DecalPlacement::None;
  };
  struct Margin {
    double margin = 0.0;
  };
  struct Anchor {
    DecalAnchor anchor = DecalAnchor::Center;
  };
  struct Offsets {
    double x = 0.0;
    double y = 0.0;
  };
  struct Qr {
    std::string level;
    std::string encoding;
  };
  struct Face {
    bool back = false;
  };
  // None: the item's own finish.
  struct FillFinish {
    std::optional<std::string> finish;
  };
  std::variant<Kind, PayloadText, PayloadSvg, Centre, Size, QuarterTurns, Block, Font, Placement, Margin, Anchor,
               Offsets, Qr, Face, FillFinish>
      change;
};

// Applies the change to the decal being edited (nothing without a decal
// selected) and keeps what the user typed in the form even when it is
// incomplete. An incomplete form or a fit box that is not positive is told
// in the status line and nothing is sent (a rejected size or turn leaves the
// form as it was); an unchanged decal sends nothing; a changed one re-shows
// the card, says "Updating decals …" and patches the decal, once its key
// names both the item and the decal and a design is current.
void commit_decal_edit(EditorState& editor, DecalChange change);

}  // namespace kolvo::ui
