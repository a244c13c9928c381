// The 27 stock settings, in form order (Board, Machining, Joint fit, Nesting,
// Marking); their defaults are what every stock reader falls back to.
#pragma once

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"

namespace kolvo::document {

// No entry has a condition; nothing hidden. Never fails; the Result is the
// builders' form.
Result<SettingsSchema> settings_schema();

// default_settings of the stock schema, built once per process and shared
// read-only.
const mark_base::Settings& stock_default_settings();

// Defaults filled in for missing settings, so a stock is read, cut and shown
// alike; present values and keys the form does not name stay. No read-key
// record.
mark_base::Settings with_stock_defaults(const mark_base::Settings& params);

// MATERIAL, noted as read; "Baltic birch ply" when missing.
std::string stock_material(const mark_base::Settings& settings);

}  // namespace kolvo::document
