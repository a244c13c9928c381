// The decal record as answers write it, in the two forms of the JSON writer
// (straight into the answer's buffer, or as an ordered JSON value for the
// compact answer, a decal patch and the client's request bodies) with the
// same members, order and values: eighteen members in record order, absent
// texts as null, numbers that are not finite as null, then "face" and
// "fill_finish" only when set. Nothing is checked or normalised here.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/decal.h"
#include "api_model/json_text.h"
#include "base/result.h"

namespace kolvo::api_model {

// Writes the member "decals" of the enclosing object (an item) and stops at
// the first failure of the writer, handing it back.
Status write_decals(ObjectWriter& item, const std::vector<RawDecal>& decals);

// The decal as an ordered JSON object, sized for exactly its members.
nlohmann::ordered_json decal_to_value(const RawDecal& decal);

}  // namespace kolvo::api_model
