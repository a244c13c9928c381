// How an item's filled engrave areas are finished, shared by every piece cut
// for the item (each `JobPart`'s item handle). Made once per item, never changed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "document/decal.h"

namespace kolvo::job {

// One finish: inherit (the job's CAM setting decides), fill (cleared all
// over) or outline (cut along its edges).
using FillStyle = document::FillFinish;

// The item's record behind every piece's item handle: the finish each decal
// block asks for (the first decal of a block that asks one fixes it) and the
// item's own finish for every other area. Pieces nested without a built job
// share an empty one.
struct JobItemRecord {
  std::map<std::string, FillStyle, std::less<>> blocks;
  FillStyle default_style = FillStyle::Inherit;

  // The block's finish, else the item's own.
  FillStyle style_of(std::string_view block) const {
    auto found = blocks.find(block);
    return found == blocks.end() ? default_style : found->second;
  }
};

using FillStyles = JobItemRecord;

}  // namespace kolvo::job
