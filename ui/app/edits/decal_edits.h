// The one way an edit of the decal reaches the server: each card change or
// placing click is one `DecalChange`, applied to the decal form (the centre
// kept on its placement) and checked; a decal that differs from the one last
// sent goes as one merge patch of the differing members on the writes lane.
//
// Qt thread only. The editor lock is held while the form changes, released
// before the card, the status line or the request is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ui/app/pane_states.h"
#include "ui/core/decal_form.h"

namespace kolvo::ui {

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

// Nothing without a decal selected; the form keeps what was typed even when
// incomplete. An incomplete form or a non-positive fit box is told in the
// status line and sends nothing (a rejected size or turn leaves the form), nor
// does an unchanged decal; a changed one re-shows the card, says
// "Updating decals …" and patches once its key names item and decal and a
// design is current.
void commit_decal_edit(EditorState& editor, DecalChange change);

}  // namespace kolvo::ui
