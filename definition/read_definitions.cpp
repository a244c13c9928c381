// The spine of the reader: parse and read every text first (so a broken text is
// reported before any later step), then resolve the base products, then
// complete the derived ones from what the result holds so far.
#include "definition/read_definitions.h"

#include <algorithm>

#include "base/log.h"
#include "definition/message_excerpt.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::definition {

namespace {

constexpr std::string_view kLogTarget = "kolvo::product::definition";

// One product text that was read, paired with the pack text it came from. `source` is not owned:
// it points into the caller's vector and is used later for the file name in the shared-id warning.
struct ReadText {
  const PackText* source;
  Definition definition;
};

// Stops at the first text that fails, so the sorted order decides which fault is reported. Each
// record returned has an id, which is what lets the later steps dereference `definition.id`
// without a check.
Result<std::vector<ReadText>> read_texts(const std::vector<const PackText*>& sorted) {
  std::vector<ReadText> records;
  for (const PackText* text : sorted) {
    auto parsed = parse_toml(text->text);
    if (!parsed) return fail(text->file_name + ": " + syntax_error_report(text->text, parsed.error()));
    // A presets text is skipped only after it has parsed, so a syntax error in one still fails the
    // pack.
    if (parsed.value().find("preset") != nullptr) continue;
    auto definition = read_definition(parsed.value());
    if (!definition) return fail(text->file_name + ": " + read_error_report(definition.error()));
    if (!definition.value().id) return fail(text->file_name + ": a product has an id");
    records.push_back(ReadText{text, std::move(definition).value()});
  }
  return records;
}

// The base's definition completed from a derived text, field by field.
Definition completed_from_base(const Definition& base, const Definition& derived) {
  // Starting from a full copy means a field not assigned below, such as the parameters and parts,
  // is inherited. The plain assignments replace the base's value even when the derived text gives
  // none: a base title does not show through.
  Definition copy = base;
  copy.id = derived.id;
  copy.title = derived.title;
  copy.description = derived.description;
  copy.publishable = derived.publishable;
  copy.related = derived.related;
  copy.assembly = derived.assembly;
  copy.fold = derived.fold;
  copy.fitting = derived.fitting;
  // The category alone falls back to the base's when the derived text leaves it out.
  if (derived.category) copy.category = derived.category;
  // Stacking and readouts are taken from neither side. Clearing `from` keeps the rule that an
  // entry never holds one.
  copy.stacking.reset();
  copy.readouts.clear();
  copy.from.reset();
  return copy;
}

// Needs `derived.from` and `derived.id` to be set. The base entry is only read; all changes go to
// the copy in `entry`.
Result<ProductEntry> derive(const ProductEntry& base, const Definition& derived) {
  const From& from = *derived.from;
  const std::string& id = *derived.id;
  ProductEntry entry;
  entry.definition = completed_from_base(base.definition, derived);
  ParamTable& params = entry.definition.params;

  // A base with parameters W and H, derived with only W under `from.params`, hides H. The hidden
  // parameter stays in the definition's table.
  for (const auto& [key, unused] : params)
    if (!from.params.contains(key)) entry.hidden_params.push_back(key);

  for (const auto& [key, display] : from.params) {
    ParamDef* shown = params.find(key);
    if (shown == nullptr) {
      return fail(message_excerpt(id) + ": " + message_excerpt(from.product) + " has no parameter " +
                  message_excerpt(key));
    }
    // Only the display texts that are given replace the base's; the others stay inherited.
    if (display.group) shown->group = display.group;
    if (display.label) shown->label = display.label;
    if (display.help) shown->help = display.help;
  }
  for (const std::string& part : from.parts)
    if (!entry.definition.parts.contains(part)) {
      return fail(message_excerpt(id) + ": " + message_excerpt(from.product) + " has no part " +
                  message_excerpt(part));
    }

  entry.fixed_values = from.set;
  // The first base parameter with presets is the selector. Named in `from.params`, it brings the
  // base's resolved presets along; fixed by `from.set`, it keeps that value; otherwise it is fixed
  // at "custom". The last two cases leave the resolved presets empty.
  const auto selector = std::find_if(base.definition.params.begin(), base.definition.params.end(),
                                     [](const auto& param) { return param.second.presets; });
  if (selector != base.definition.params.end()) {
    if (from.params.contains(selector->first)) {
      entry.resolved_presets = base.resolved_presets;
    } else if (!entry.fixed_values.contains(selector->first)) {
      entry.fixed_values.insert_or_assign(selector->first, Scalar::text("custom"));
    }
  }
  entry.kept_parts = from.parts;
  return entry;
}

}  // namespace

Result<OrderedMap<ProductEntry>> read_definitions(const std::vector<PackText>& texts) {
  // Sorting pointers leaves the caller's vector as it is and copies no text. The stable sort keeps
  // texts of equal file name in the order given.
  std::vector<const PackText*> sorted;
  sorted.reserve(texts.size());
  for (const PackText& text : texts) sorted.push_back(&text);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PackText* a, const PackText* b) { return a->file_name < b->file_name; });

  KOLVO_TRY(std::vector<ReadText> records, read_texts(sorted));

  OrderedMap<ProductEntry> result;
  OrderedMap<std::string> base_files;  // id to the file of the base product that holds it
  for (const ReadText& record : records) {
    if (record.definition.from) continue;
    // Gets all the sorted texts, including the presets texts that `read_texts` passed over.
    KOLVO_TRY(std::vector<Preset> presets, resolve_presets(record.definition.presets, sorted));
    const std::string& id = *record.definition.id;
    // Two base products with one id: the later file wins, but silently losing
    // a product is a packaging mistake worth seeing.
    if (const std::string* earlier = base_files.find(id))
      log::warn(kLogTarget, "products " + *earlier + " and " + record.source->file_name + " share the id " +
                                message_excerpt(id) + "; " + record.source->file_name + " is kept");
    // Updated after the warning, so with one id in files a, b and c the warnings name a and b,
    // then b and c.
    base_files.insert_or_assign(id, record.source->file_name);
    ProductEntry entry;
    entry.definition = record.definition;
    entry.resolved_presets = std::move(presets);
    result.insert_or_assign(id, std::move(entry));
  }

  // A second pass, so a derived product finds its base product whichever file sorts first. Derived
  // entries join the same map as they are made, so one can build on another derived product only
  // if that one's file sorts earlier.
  for (const ReadText& record : records) {
    if (!record.definition.from) continue;
    const std::string& base_id = record.definition.from->product;
    const ProductEntry* base = result.find(base_id);
    if (base == nullptr) return fail(message_excerpt(*record.definition.id) + ": no product " + message_excerpt(base_id));
    // The entry is complete before it is inserted, and `base`, which points into `result`, is not
    // used after the insert.
    KOLVO_TRY(ProductEntry entry, derive(*base, record.definition));
    result.insert_or_assign(*record.definition.id, std::move(entry));
  }
  return result;
}

}  // namespace kolvo::definition
