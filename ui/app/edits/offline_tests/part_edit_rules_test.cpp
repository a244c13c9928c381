// The rules of the part and decal edits that need no server: what each
// decal change does to the form being edited, which part a sheet click
// falls on and where in its frame, and where a mount's placement puts it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/edits/decal_edits.h"
#include "ui/app/edits/mounts.h"
#include "ui/app/edits/pick_point.h"

namespace kolvo::ui {
namespace {

// An editor with one decal selected (a text decal on a 100 × 50 part) and
// no lanes or gate: changes reach the form but nothing is sent.
struct DecalScene {
  std::vector<std::string> statuses;
  std::shared_ptr<ClientContext> context =
      std::make_shared<ClientContext>(ClientLanes{}, nullptr, [this](const std::string& text) { statuses.push_back(text); });
  std::shared_ptr<EditorState> editor =
      std::make_shared<EditorState>(client::Client::create("http://127.0.0.1:9/"), context, nullptr, nullptr);

  explicit DecalScene(client::Decal decal) {
    Result<DecalEdit, DecalFormError> edit = decal_edit_from_decal("front", 100.0, 50.0, decal);
    EXPECT_TRUE(edit);
    client::DesignItemView item;
    item.id = client::ItemId("i1");
    std::lock_guard guard(editor->lock);
    editor->selection = OutlineSelection{OutlineSelection::Decal{item, "front", 100.0, 50.0, decal}};
    editor->selection_key = OutlineKey{std::nullopt, "i1", std::nullopt, "d1"};
    if (edit) editor->decal_edit = std::move(*edit);
  }
  DecalForm form() {
    std::lock_guard guard(editor->lock);
    return editor->decal_edit ? editor->decal_edit->form : DecalForm{};
  }
  DecalForm commit(DecalChange change) {
    commit_decal_edit(*editor, std::move(change));
    return form();
  }
};

client::Decal decal_of(std::string kind, std::string placement = "") {
  client::Decal d;
  d.id = "d1";
  d.part = "front";
  d.kind = std::move(kind);
  d.payload = "P";
  d.block = "B";
  d.x = 40.0;
  d.y = 20.0;
  d.width = 20.0;
  d.height = 10.0;
  d.anchor = "center";
  d.placement = std::move(placement);
  d.placement_margin = 2.0;
  return d;
}

TEST(DecalChanges, EachChangeDoesToTheFormWhatTheCardMeans) {
  // The payload goes with a change to or from an SVG and to a rectangle.
  struct KindCase {
    const char* from;
    DecalKind to;
    const char* payload;
  };
  for (const KindCase& c : {KindCase{"qr", DecalKind::Text, "P"}, KindCase{"svg", DecalKind::Text, ""},
                            KindCase{"text", DecalKind::Svg, ""}, KindCase{"text", DecalKind::Rect, ""},
                            KindCase{"datamatrix", DecalKind::FilledText, "P"}}) {
    SCOPED_TRACE(c.from);
    DecalScene s(decal_of(c.from));
    EXPECT_EQ(s.commit({DecalChange::Kind{c.to}}).payload, c.payload);
    EXPECT_EQ(s.form().kind, c.to);
  }
  // A rectangle needs no payload; a filled text needs its font file.
  {
    DecalScene s(decal_of("text"));
    s.commit({DecalChange::Kind{DecalKind::Rect}});
    EXPECT_EQ(s.statuses, std::vector<std::string>{"Updating decals \u2026"});
    s.commit({DecalChange::Kind{DecalKind::FilledText}});
    s.commit({DecalChange::PayloadText{"Name"}});
    EXPECT_EQ(s.statuses.back(), "Choose a font file.");
    s.commit({DecalChange::Block{""}});
    EXPECT_EQ(s.statuses.back(), "Enter a block.");
  }
  // Turns are kept modulo 4; a turn of a box with no height is refused.
  {
    DecalScene s(decal_of("text"));
    EXPECT_EQ(s.commit({DecalChange::QuarterTurns{7}}).quarter_turns, 3u);
    {
      std::lock_guard guard(s.editor->lock);
      s.editor->decal_edit->form.height = 0.0;
    }
    EXPECT_EQ(s.commit({DecalChange::QuarterTurns{1}}).quarter_turns, 3u);
    EXPECT_EQ(s.statuses.back(), "fit box must be positive: 20x0");
  }
  // Under bottom_right a new size keeps the centre; a new margin moves it.
  {
    DecalScene s(decal_of("text", "bottom_right"));
    DecalForm form = s.commit({DecalChange::Size{30.0, 12.0}});
    EXPECT_EQ((std::pair{form.x, form.y}), (std::pair{40.0, 20.0}));
    form = s.commit({DecalChange::Margin{5.0}});
    EXPECT_EQ((std::pair{form.x, form.y}), (std::pair{95.0, 5.0}));
    // A centre leaves the placement, so a later margin moves nothing.
    form = s.commit({DecalChange::Centre{12.0, 7.0}});
    EXPECT_EQ(form.placement, DecalPlacement::None);
    form = s.commit({DecalChange::Margin{9.0}});
    EXPECT_EQ((std::pair{form.x, form.y}), (std::pair{12.0, 7.0}));
  }
  // QR texts, face, fill finish, offsets and font land as given.
  {
    DecalScene s(decal_of("qr"));
    DecalForm form = s.commit({DecalChange::Qr{"H", "verbatim"}});
    EXPECT_EQ(form.qr_level, "H");
    EXPECT_EQ(form.qr_encoding, "verbatim");
    EXPECT_TRUE(s.commit({DecalChange::Face{true}}).back);
    EXPECT_EQ(s.commit({DecalChange::FillFinish{"outline"}}).fill_finish, "outline");
    EXPECT_EQ(s.commit({DecalChange::Font{"Sans"}}).font, "Sans");
    EXPECT_EQ(s.statuses, std::vector<std::string>(4, "Updating decals \u2026"));
  }
  // Without a decal edit the change is dropped.
  {
    DecalScene s(decal_of("text"));
    {
      std::lock_guard guard(s.editor->lock);
      s.editor->decal_edit.reset();
    }
    commit_decal_edit(*s.editor, {DecalChange::PayloadText{""}});
    EXPECT_TRUE(s.statuses.empty());
  }
}

client::PartPlacement placed(std::string name, double w, double h, SvgMatrix affine) {
  client::PartPlacement p;
  p.name = std::move(name);
  p.local_width = w;
  p.local_height = h;
  p.affine = affine;
  return p;
}

TEST(PartAtSheetPoint, TheTopmostInvertiblePartHoldsThePointInItsFrame) {
  const SvgMatrix plain{1, 0, 0, 1, 10, 20};
  const std::vector<client::PartPlacement> stacked{placed("under", 50, 40, plain), placed("over", 50, 40, plain),
                                                   placed("flat", 500, 500, {0, 0, 0, 0, 0, 0})};
  struct Case {
    double x, y;
    std::optional<PartHit> hit;
  };
  const std::vector<Case> cases{
      {15, 25, PartHit{"over", 5, 5}},   // drawn later, so on top; the degenerate one never hits
      {10, 20, PartHit{"over", 0, 0}},   // the frame's corner is inside
      {60, 60, PartHit{"over", 50, 40}},  // and so is the far one
      {60.5, 30, std::nullopt},
      {9.5, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(part_at_sheet_point(stacked, c.x, c.y), c.hit);
  }
  EXPECT_EQ(part_at_sheet_point({}, 0, 0), std::nullopt);
  // A quarter turn (det −1): the sheet's (103, 54) is the part's (4, 3).
  EXPECT_EQ(part_at_sheet_point({placed("turned", 10, 10, {0, 1, 1, 0, 100, 50})}, 103, 54), (PartHit{"turned", 4, 3}));
}

client::Mount mount_at(std::string placement, double x, double y) {
  client::Mount m;
  m.part = "front";
  m.placement = std::move(placement);
  m.anchor = "center";
  m.x = x;
  m.y = y;
  m.diameter = 4;
  return m;
}

TEST(MountPlacementPoint, ThePointTheServerDrawsTheMountAt) {
  client::Mount corner = mount_at("top_right", 1, 1);
  corner.placement_margin = 5;
  corner.offset_x = 2;
  corner.offset_y = -1;
  EXPECT_EQ(mount_placement_point(corner, 100, 60), (MountPoint{97, 54}));

  // A centre line moves its own coordinate only; the other stays as stored,
  // offsets and all (turned to x and y, such a mount stays where it is).
  client::Mount across = mount_at("center_h", 7, 9);
  across.offset_x = 1;
  across.offset_y = 3;
  EXPECT_EQ(mount_placement_point(across, 100, 60), (MountPoint{51, 9}));
  client::Mount upright = mount_at("CENTER_V", 7, 9);
  upright.offset_y = -2;
  EXPECT_EQ(mount_placement_point(upright, 100, 60), (MountPoint{7, 28}));
  EXPECT_EQ(mount_placement_point(mount_at("center", 7, 9), 100, 60), (MountPoint{50, 30}));

  // The anchor names a point of the footprint: a 4 mm hole's bottom-left
  // corner at the bottom-left spot puts its centre 2 mm further in.
  client::Mount anchored = mount_at("bottom_left", 0, 0);
  anchored.anchor = "bottom_left";
  EXPECT_EQ(mount_placement_point(anchored, 100, 60), (MountPoint{2, 2}));

  EXPECT_EQ(mount_placement_point(mount_at("", 7, 9), 100, 60), std::nullopt);
  EXPECT_EQ(mount_placement_point(mount_at("middle", 7, 9), 100, 60), std::nullopt);
}

}  // namespace
}  // namespace kolvo::ui
