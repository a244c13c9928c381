// Internal to the record writers: the decal's members described once, over
// the two adapters of record_forms.h, for the decal writers here and for the
// server's item record, which writes an item's decals inside the item.
#pragma once

#include <cstddef>
#include <vector>

#include "api_model/decal.h"
#include "base/result.h"

namespace kolvo::api_model::record_forms {

inline std::size_t decal_member_count(const RawDecal& d) {
  constexpr std::size_t kDecalAlwaysMembers = 18;
  return kDecalAlwaysMembers + (d.face ? 1 : 0) + (d.fill_finish ? 1 : 0);
}

template <class Object>
Status decal_members(Object& o, const RawDecal& d) {
  KOLVO_TRY_STATUS(o.opt_str("part", d.part));
  KOLVO_TRY_STATUS(o.opt_str("kind", d.kind));
  KOLVO_TRY_STATUS(o.opt_str("payload", d.payload));
  KOLVO_TRY_STATUS(o.f64("x", d.x));
  KOLVO_TRY_STATUS(o.f64("y", d.y));
  KOLVO_TRY_STATUS(o.f64("width", d.width));
  KOLVO_TRY_STATUS(o.f64("height", d.height));
  KOLVO_TRY_STATUS(o.i32("quarter_turns", d.quarter_turns));
  KOLVO_TRY_STATUS(o.opt_str("block", d.block));
  KOLVO_TRY_STATUS(o.str("font", d.font));
  KOLVO_TRY_STATUS(o.str("placement", d.placement));
  KOLVO_TRY_STATUS(o.f64("placement_margin", d.placement_margin));
  KOLVO_TRY_STATUS(o.str("anchor", d.anchor));
  KOLVO_TRY_STATUS(o.f64("offset_x", d.offset_x));
  KOLVO_TRY_STATUS(o.f64("offset_y", d.offset_y));
  KOLVO_TRY_STATUS(o.opt_str("id", d.id));
  KOLVO_TRY_STATUS(o.opt_str("qr_level", d.qr_level));
  KOLVO_TRY_STATUS(o.opt_str("qr_encoding", d.qr_encoding));
  if (d.face) KOLVO_TRY_STATUS(o.str("face", *d.face));
  if (d.fill_finish) KOLVO_TRY_STATUS(o.str("fill_finish", *d.fill_finish));
  return o.end();
}

template <class Object>
Status decals_member(Object& item, const std::vector<RawDecal>& decals) {
  KOLVO_TRY(auto array, item.array("decals", decals.size()));
  for (const RawDecal& decal : decals) {
    KOLVO_TRY(auto object, array.object(decal_member_count(decal)));
    KOLVO_TRY_STATUS(decal_members(object, decal));
  }
  return array.end();
}

}  // namespace kolvo::api_model::record_forms
