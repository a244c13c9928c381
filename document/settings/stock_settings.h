// The stock settings table: the 27 settings that describe a board material and
// how it is machined, joined, nested and marked, in form order (Board,
// Machining, Joint fit, Nesting, Marking). The defaults here are the values
// every stock reader falls back to.
#pragma once

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"

namespace kolvo::document {

// A fresh stock schema (no entry has a condition; the hidden set is empty).
// Its fixed entries never fail; the Result is the builders' form.
Result<SettingsSchema> settings_schema();

// default_settings of the stock schema, built once per process and shared
// read-only afterwards (the table is fixed, so it cannot differ between calls).
const mark_base::Settings& stock_default_settings();

// The stock's settings with the stock form's default under every setting it
// lacks, so that a stock is read, cut and shown alike: present values, and
// keys the form does not name, stay as they are. Sorted like any settings
// map; no read-key record.
mark_base::Settings with_stock_defaults(const mark_base::Settings& params);

// The stock's MATERIAL text through Settings::text (noted as read), falling
// back to "Baltic birch ply".
std::string stock_material(const mark_base::Settings& settings);

}  // namespace kolvo::document
