/*
 * Turns a YAML file into a document::Design, and registers that reading as the design store's YAML
 * reader. The first document gives defaults and stock, which fill a context shared by all item
 * rows; rows are then gathered from the design, its data file and the later documents, and
 * component libraries are loaded before `use` rows are expanded against them. Included designs go
 * back through store::open_design_file, sharing one IncludeBudget, and their items follow the
 * design's own. A part that cannot be read usually becomes a finding in OpenReport with its tree
 * kept, while cancellation and too many items fail the whole read.
 */
#include "design/yaml/yaml_design.h"

#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "base/cancellation.h"
#include "base/unicode.h"
#include "design/components/component_expansion.h"
#include "document/settings/stock_settings.h"
#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/named_files.h"
#include "design/yaml/yaml_item.h"
#include "design/yaml/yaml_layout.h"
#include "design/yaml/loader/yaml_load.h"
#include "base/xml/checked_file.h"
#include "definition/toml_document.h"

namespace kolvo::design::yaml {
namespace {

namespace fs = std::filesystem;

// A top-level key listed here is left out of Design::extras, so a new entry also needs code that
// reads it, or its value would vanish from the opened design. One of these keys is also what marks
// a mapping as a design.
constexpr std::string_view kDesignKeys[] = {"stock",     "defaults",   "product", "items",   "data",
                                            "assets",    "libraries",  "components", "include", "layout"};

bool is_design_key(std::string_view key) {
  for (std::string_view design_key : kDesignKeys)
    if (key == design_key) return true;
  return false;
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// The first root is the folder of the outermost design, not of the one being read. If /a/main
// includes /a/sub/x, names in x are looked up from /a/sub but may still reach files elsewhere
// under /a.
std::vector<std::string> roots_of(const store::IncludeChain& chain, const std::string& path) {
  std::vector<std::string> roots;
  roots.push_back(folder_of(chain.paths.empty() ? path : chain.paths.front()));
  roots.insert(roots.end(), chain.trusted_folders.begin(), chain.trusted_folders.end());
  return roots;
}

// The documents of a named file inside the roots, or the reason it cannot be
// had: "it lies outside the design's folder" (kOutsideRootsCode) or the
// reading's message.
Result<std::string> named_bytes(std::string_view name, std::string_view folder, std::span<const std::string> roots,
                                bool expand_home, std::string& path) {
  // Joining paths with fs::path drops the folder when the name is absolute: "/a" joined with
  // "/b/x" is "/b/x". The roots check, not the join, is therefore what confines a name.
  Result<std::string> resolved =
      expand_home ? resolve_design_path(name, folder, roots)
                  : check_inside_roots((fs::path(folder) / fs::path(std::string(name))).string(), name, roots);
  if (!resolved) {
    // The message is replaced but the code is passed on, because gather_item_rows chooses its
    // wording by the code.
    if (resolved.error().code == kOutsideRootsCode)
      return fail("it lies outside the design's folder", std::string(kOutsideRootsCode));
    if (resolved.error().code == kLinkLoopCode)
      return fail("it is a loop of symbolic links", std::string(kLinkLoopCode));
    return fail(resolved.error());
  }
  // Set before the read, so the caller has the resolved path for its messages and places even when
  // the read fails; it stays untouched when the name does not resolve.
  path = *resolved;
  return read_checked_file(path, CheckedFileKind::Text);
}

std::string failure_text(const Error& error) {
  return error.code == "cancelled" ? "placement cancelled: its token was cancelled" : error.message;
}

// A data file's document: its rows, or a finding that names the file, never
// the content (a data file may be any text, a key file among them).
void collect_data_rows(const document::ValueTree& document, const std::string& name, std::vector<document::ValueTree>& rows,
                       OpenReport& report) {
  // Findings about the rows go to a report that is thrown away. However many there are, the
  // design's report gets a single one, and rows already appended stay in the list.
  OpenReport scratch;
  collect_item_rows(document, rows, scratch);
  if (scratch.issues.empty()) return;
  report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, "document",
                         "a document of the data file holds no item rows", wrap_in_map("data", document::ValueTree::text(name)));
}

void read_design_libraries(const document::ValueTree* libraries, const std::string& folder, std::span<const std::string> roots,
                           const Catalog& catalog, ComponentLibrary& library, OpenReport& report) {
  // Each library stands alone: one that fails leaves a finding and the loop goes on to the next
  // name.
  for (const std::string& name : text_list(libraries)) {
    std::string path;
    // A lambda, so that the early returns of KOLVO_TRY end the reading of this library only and
    // not the whole function.
    const auto read = [&]() -> Status {
      KOLVO_TRY(std::string bytes, named_bytes(name, folder, roots, true, path));
      definition::TomlValue table;
      std::string text = unicode::lossy_utf8(bytes);
      // TOML is tried first, and whatever does not parse to a TOML table is read as YAML. The YAML
      // loader gets the raw bytes, not the repaired UTF-8 text made for TOML.
      auto toml = definition::parse_toml(text, definition::TomlParseOptions{.datetimes_as_text = false});
      if (toml && toml->is_table()) {
        table = std::move(*toml);
      } else {
        KOLVO_TRY(std::vector<document::ValueTree> documents, load_yaml_documents(bytes, path, nullptr, DuplicateKeys::Refuse));
        if (documents.empty()) {
          table = definition::TomlValue::table({});
        } else {
          // Only the first YAML document counts as the library; later ones are not looked at.
          std::optional<definition::TomlValue> converted = to_toml_value(documents.front());
          if (!converted || !converted->is_table()) return fail(path + ": a library is a mapping of names to components");
          table = std::move(*converted);
        }
      }
      // Components are read against the library file's own folder, whereas inline components are
      // read against the design's folder.
      return read_component_table(library, table.as_table(), folder_of(path), catalog);
    };
    Status status = read();
    if (!status)
      report.keep_unreadable(IssueKind::MISSING_REFERENCE, std::nullopt, name,
                             "component library cannot be read (" + failure_text(status.error()) + ")",
                             wrap_in_map("libraries", document::ValueTree::text(name)));
  }
}

void read_inline_components(const document::ValueTree* components, const std::string& folder, const Catalog& catalog,
                            ComponentLibrary& library, OpenReport& report) {
  // Each component is read as a table of its own, so a bad one is reported and kept under its name
  // without costing the others.
  for (const auto& [name, value] : map_without_nulls(components)) {
    definition::TomlValue::Table table;
    if (std::optional<definition::TomlValue> converted = to_toml_value(value))
      table.push_back(definition::TomlEntry{name, std::move(*converted), {}});
    Status status = read_component_table(library, table, folder, catalog);
    if (!status)
      report.keep_unreadable(IssueKind::MISSING_REFERENCE, std::nullopt, name, failure_text(status.error()),
                             wrap_in_map("components", wrap_in_map(name, value)));
  }
}

// Appends the items of each included design to `items`. A problem with one include is reported
// through `keep` and the loop moves on; only cancellation and too many items are returned as
// errors. The count, roots, cycle and depth checks all come before the design is opened.
Status read_design_includes(const document::ValueTree* include, const std::string& folder, std::span<const std::string> roots,
                            const Catalog& catalog, const store::IncludeChain& chain, const std::string& path,
                            std::vector<document::CutListItem>& items, OpenReport& report) {
  for (const std::string& name : text_list(include)) {
    // A stopped open reads no further include: it is abandoned whole.
    if (current_token_cancelled()) return fail("reading " + path + " was cancelled", "cancelled");
    const auto keep = [&](const std::string& message) {
      report.keep_unreadable(IssueKind::MISSING_REFERENCE, std::nullopt, name, message,
                             wrap_in_map("include", document::ValueTree::text(name)));
    };
    // Counted before anything of the include is looked up or read.
    if (chain.budget->designs >= kMaxIncludedDesigns) {
      keep("the included design cannot be opened (more than " + std::to_string(kMaxIncludedDesigns) +
           " designs included)");
      continue;
    }
    Result<std::string> resolved = resolve_design_path(name, folder, roots);
    if (!resolved) {
      keep(resolved.error().code == kOutsideRootsCode
               ? "the included design cannot be opened (it lies outside the design's folder)"
           : resolved.error().code == kLinkLoopCode
               ? "the included design cannot be opened (" + name + " is a loop of symbolic links)"
               : "the included design cannot be read, so its items are not in the cut list");
      continue;
    }
    std::error_code error;
    // The canonical path serves both the cycle test and the cache key, so two spellings of one
    // file, such as b and x/../b, count as the same design.
    const fs::path canonical = fs::canonical(*resolved, error);
    if (error) {
      keep("the included design cannot be read, so its items are not in the cut list");
      continue;
    }
    // chain.paths holds only the designs now open, from the outermost to this one. Two includes
    // that both include a third design are therefore no cycle; only a way back to a design still
    // open is.
    bool cycle = false;
    for (const std::string& open : chain.paths) cycle = cycle || fs::path(open) == canonical;
    if (cycle) {
      keep("the included design includes itself");
      continue;
    }
    // The chain already counts this design. With a limit of 3, a design opened through two others
    // sees a size of 3 and may include nothing further.
    if (chain.paths.size() >= kMaxIncludeDepth) {
      keep("the included design cannot be opened (more than " + std::to_string(kMaxIncludeDepth) +
           " designs nested)");
      continue;
    }
    // A path seen for the first time gets a null entry here. The reference is held while nested
    // opens add entries to the same map, so the map type must keep references valid on insertion.
    std::shared_ptr<const store::IncludedRead>& read = chain.budget->reads[canonical.string()];
    if (read == nullptr) {
      // Read once per open: opening a legacy design migrates a database of its own.
      ++chain.budget->designs;
      // Taken after the included design itself was counted, so fresh.designs holds only those
      // beneath it. If it includes two others, the counter goes from 1 to 3 and fresh.designs is
      // 2.
      const std::size_t designs_before = chain.budget->designs;
      const std::size_t bytes_before = chain.budget->bytes;
      store::IncludedRead fresh{fail("not read"), {}, 0, 0};
      // The chain is handed on with its shared budget, so nested opens draw on the same counts and
      // the same cache.
      fresh.design = store::open_design_file(canonical.string(), catalog, fresh.notes, chain);
      fresh.designs = chain.budget->designs - designs_before;
      // The comparison keeps the unsigned difference from wrapping around.
      fresh.bytes = chain.budget->bytes > bytes_before ? chain.budget->bytes - bytes_before : 0;
      // A failed open is stored as well, so naming the same design again repeats its findings and
      // error without opening it a second time.
      read = std::make_shared<const store::IncludedRead>(std::move(fresh));
    } else if (read->designs >= kMaxIncludedDesigns - chain.budget->designs) {
      // Counted as if read again: the designs it includes come with it, whole or not at all.
      keep("the included design cannot be opened (more than " + std::to_string(kMaxIncludedDesigns) +
           " designs included)");
      continue;
    } else if (!chain.budget->take_yaml_text(read->bytes) || !chain.budget->take_bytes(read->bytes)) {
      // Text from the cache is charged again at each further include, so repeating a large design
      // uses up the allowance just as reading it anew would.
      keep("the included design cannot be opened (invalid YAML: " + canonical.string() +
           ": more text than the design and its includes may hold)");
      continue;
    } else {
      // The design itself plus those beneath it, the same total its first read cost. The earlier
      // test makes sure this fits: with 3 left, a design bringing 2 others passes and uses all 3,
      // while one bringing 3 is refused.
      chain.budget->designs += 1 + read->designs;
    }
    // A copy, because the cached notes are shared and the shift below differs from one include to
    // the next.
    store::RepairReport notes = read->notes;
    const Result<document::Design>& opened = read->design;
    // Findings about the included design's items name their places in this cut list.
    for (store::RepairIssue& note : notes) {
      // Must run before the included items are appended, while items.size() is still their offset.
      // With 5 items already in the list, a note on item 2 becomes a note on item 7.
      if (note.item) *note.item += static_cast<std::uint32_t>(items.size());
      report.issues.push_back(std::move(note));
    }
    if (!opened) {
      // This limit holds for the whole cut list, so it ends the read instead of becoming a finding
      // about one include.
      if (opened.error().code == "too_many_items") return fail(opened.error());
      keep("the included design cannot be opened (" + failure_text(opened.error()) + ")");
      continue;
    }
    // The sum is tested before anything is inserted, so an include is taken whole or the read
    // fails.
    if (items.size() + opened->items.size() > kMaxDesignItems)
      return fail(path + " holds more than " + std::to_string(kMaxDesignItems) + " items", "too_many_items");
    // Copied and not moved, since a later include of the same design takes its items from the same
    // cached read.
    items.insert(items.end(), opened->items.begin(), opened->items.end());
    report.unreadable.insert(report.unreadable.end(), opened->unreadable.begin(), opened->unreadable.end());
  }
  return ok();
}

// The design's mapping, from the file's first document (an empty file is an
// empty design); refused when it is no mapping or has none of a design's keys.
Result<document::ValueTree::Map> read_design_map(const std::vector<document::ValueTree>& documents, const std::string& path) {
  document::ValueTree::Map design_map;
  if (documents.empty()) return design_map;
  std::optional<document::ValueTree::Map> map = params_from_map(documents.front());
  if (!std::holds_alternative<document::ValueTree::Map>(documents.front().value))
    return fail(path + " is not a Kolvo design: the design must be a YAML mapping");
  design_map = std::move(*map);
  // An empty mapping passes as an empty design. Otherwise one known key is enough, and unknown
  // keys beside it are later kept as extras.
  bool has_key = design_map.empty();
  for (const auto& [key, value] : design_map) has_key = has_key || is_design_key(key);
  if (!has_key) return fail(path + " is not a Kolvo design: it has none of a design's keys");
  return design_map;
}

// The defaults every item starts from, and the decals every item gets.
void read_defaults(const document::ValueTree::Map& design_map, YamlItemContext& context, OpenReport& report) {
  document::ValueTree::Map defaults = read_param_map(design_map.find("defaults"), "defaults", report);
  for (const auto& [key, value] : defaults) {
    // `decals` is a list of templates and not a parameter, so it is kept out of the parameters
    // given to items.
    if (key != "decals") {
      context.params.insert_or_assign(key, value);
    } else if (const auto* list = std::get_if<document::ValueTree::List>(&value.value)) {
      context.decal_templates = *list;
    } else {
      // The value is wrapped in the keys it stood under, so the kept tree still tells its place:
      // `decals: 5` becomes {defaults={decals=5}}.
      report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, "defaults.decals", "not a list",
                             wrap_in_map("defaults", wrap_in_map("decals", value)));
    }
  }
}

// The design's one stock; a value that is no stock value is kept unread.
void read_stock(const document::ValueTree::Map& design_map, const ValuePlaces& places, document::Design& design,
                OpenReport& report) {
  design.stock.id = "stock-1";
  // A text setting (the material's name) takes its scalar as written.
  Result<document::SettingsSchema> form = document::settings_schema();
  // When the settings form cannot be had, a null form is passed on and the stock is still read.
  for (const auto& [key, value] : read_param_map(design_map.find("stock"), "stock", report)) {
    const document::SettingEntry* entry = find_form_entry(form ? &*form : nullptr, key);
    // Decided before the null test, because a scalar that YAML reads as null is still text for a
    // text setting. In the same way `MATERIAL: NO` gives the text NO and no boolean.
    const bool text = takes_as_written(entry, value);
    if (value.is_null() && !text) continue;  // the default, as no value at all
    if (std::optional<std::string> unfit = value.is_null() ? std::nullopt : unfit_value_finding(entry, key, value, &places)) {
      report.keep_unreadable(IssueKind::INVALID_VALUE, std::nullopt, key, *unfit, wrap_in_map("stock", wrap_in_map(key, value)));
      continue;
    }
    if (std::optional<document::ParamValue> converted = text ? to_text_param_value(value) : to_param_value(value)) {
      design.stock.params.insert_or_assign(key, std::move(*converted));
    } else {
      report.keep_unreadable(IssueKind::INVALID_VALUE, std::nullopt, key, document::to_text(value) + " is not a stock value",
                             wrap_in_map("stock", wrap_in_map(key, value)));
    }
  }
}

// The item rows and where each is written.
struct ItemRows {
  // Runs parallel to `places`: rows[k] was written at places[k], so the two must grow together.
  std::vector<document::ValueTree> rows;
  std::vector<ValuePlaces> places;  // one a row
  // Must not change size once `places` point into it. Moving the struct keeps those pointers good,
  // but a copy's would still point into the source's vector.
  std::vector<YamlPlaces> data_places;  // the data file's, which `places` point into
};

// Where the rows a document added from `first` on are written: its own list,
// or its `items` list (collect_item_rows).
void place_rows(ItemRows& gathered, std::size_t first, const document::ValueTree& document, const std::string& file,
                const std::vector<YamlPlaces>& places, std::size_t index) {
  // The path counts from the document's own first row. With 5 rows gathered earlier, the row at
  // index 7 is "/items/2" in a mapping and "/2" in a bare list. This relies on rows being appended
  // one per list entry, in order.
  const std::string list = std::holds_alternative<document::ValueTree::List>(document.value) ? "" : "/items";
  // Null when no places were recorded for this document.
  const YamlPlaces* own = index < places.size() ? &places[index] : nullptr;
  for (std::size_t i = first; i < gathered.rows.size(); ++i)
    gathered.places.push_back(ValuePlaces{file, own, list + "/" + std::to_string(i - first)});
}

// The item rows in order: the design's `items`, then those of its data
// file, then those of the file's later documents.
ItemRows gather_item_rows(const document::ValueTree::Map& design_map, const std::vector<document::ValueTree>& documents,
                          const std::vector<YamlPlaces>& places, const std::string& path, const std::string& folder,
                          const std::vector<std::string>& roots, OpenReport& report) {
  ItemRows gathered;
  std::vector<document::ValueTree>& rows = gathered.rows;
  if (const document::ValueTree* items = design_map.find("items")) {
    if (const auto* list = std::get_if<document::ValueTree::List>(&items->value)) {
      rows.insert(rows.end(), list->begin(), list->end());
      // The list was empty before the design's own items went in, so an index in `rows` is also
      // the index in `items`.
      for (std::size_t i = 0; i < rows.size(); ++i)
        gathered.places.push_back(ValuePlaces{path, places.empty() ? nullptr : &places.front(), "/items/" + std::to_string(i)});
    } else {
      report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, "items", "not a list", wrap_in_map("items", *items));
    }
  }
  if (const document::ValueTree* data = design_map.find("data")) {
    const auto* name = std::get_if<std::string>(&data->value);
    if (name != nullptr && !name->empty()) {
      std::string data_path;
      Result<std::string> bytes = named_bytes(*name, folder, roots, false, data_path);
      // Fills data_places completely before place_rows takes pointers to its elements.
      Result<std::vector<document::ValueTree>> data_documents =
          bytes ? load_yaml_documents(*bytes, data_path, nullptr, DuplicateKeys::Refuse, &gathered.data_places)
                : Result<std::vector<document::ValueTree>>(fail(bytes.error()));
      if (data_documents) {
        for (std::size_t d = 0; d < data_documents->size(); ++d) {
          const std::size_t first = rows.size();
          collect_data_rows((*data_documents)[d], *name, rows, report);
          place_rows(gathered, first, (*data_documents)[d], data_path, gathered.data_places, d);
        }
      } else {
        // Only a failure to get the bytes can set these two. A data file that was read but is not
        // valid YAML falls to the general message, which leaves the parser's error out.
        const bool outside = !bytes && bytes.error().code == kOutsideRootsCode;
        const bool loop = !bytes && bytes.error().code == kLinkLoopCode;
        report.keep_unreadable(IssueKind::MISSING_REFERENCE, std::nullopt, *name,
                               outside ? "data file cannot be read (it lies outside the design's folder), so its items "
                                         "are not in the cut list"
                               : loop  ? "data file cannot be read (it is a loop of symbolic links), so its items "
                                         "are not in the cut list"
                                       : "data file cannot be read, so its items are not in the cut list",
                               wrap_in_map("data", document::ValueTree::text(*name)));
      }
    }
  }
  // Starts at 1 because document 0 is the design's mapping. In a file with `product: desk_sign`, a
  // separator and a list of two rows, those rows come from document 1 and get the paths "/0" and
  // "/1".
  for (std::size_t i = 1; i < documents.size(); ++i) {
    const std::size_t first = rows.size();
    collect_item_rows(documents[i], rows, report);
    place_rows(gathered, first, documents[i], path, places, i);
  }
  return gathered;
}

// Each row as an item of the cut list, a `use` row as the library's items it
// names; a row that cannot be read is kept unread, too many items refuse the
// file.
Status add_item_rows(const ItemRows& gathered, const ComponentLibrary& library,
                     const YamlItemContext& context, const std::string& path, document::Design& design, OpenReport& report) {
  // Both plain and expanded rows go through here, so each resulting item counts towards the limit:
  // a `use` row that yields three items takes three places.
  const auto add_item = [&](const document::ValueTree::Map& row, const ValuePlaces* places) -> Status {
    if (design.items.size() >= kMaxDesignItems)
      return fail(path + " holds more than " + std::to_string(kMaxDesignItems) + " items", "too_many_items");
    // The size before the push is the place this item will have in the cut list, which is the
    // number its findings must carry.
    KOLVO_TRY(document::CutListItem item,
              read_yaml_item(row, context, report, static_cast<std::uint32_t>(design.items.size()), places));
    design.items.push_back(std::move(item));
    return ok();
  };
  for (std::size_t k = 0; k < gathered.rows.size(); ++k) {
    const document::ValueTree& row = gathered.rows[k];
    std::optional<document::ValueTree::Map> map = params_from_map(row);
    if (!map) {
      report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, document::to_text(row), "an item row is not a mapping", row);
      continue;
    }
    const document::ValueTree* use = map->find("use");
    if (use == nullptr) {
      KOLVO_TRY_STATUS(add_item(*map, k < gathered.places.size() ? &gathered.places[k] : nullptr));
      continue;
    }
    // The whole row is converted, not just the value of `use`, so the expansion sees the keys
    // written beside it.
    std::optional<definition::TomlValue> table = to_toml_value(document::ValueTree::map(*map));
    if (!table || !table->is_table()) table = definition::TomlValue::table({});
    Result<std::vector<definition::TomlValue>> expanded = expand_use_item(library, *table);
    if (!expanded) {
      report.keep_unreadable(IssueKind::MISSING_REFERENCE, std::nullopt, document::to_text(*use), failure_text(expanded.error()),
                             row);
      continue;
    }
    for (const definition::TomlValue& resolved : *expanded) {
      // An expanded item has no place of its own in the file, hence the null places.
      if (std::optional<document::ValueTree::Map> item_row = params_from_map(doc_value_from_toml(resolved)))
        KOLVO_TRY_STATUS(add_item(*item_row, nullptr));
    }
  }
  return ok();
}

// The hand-placed layout; one that cannot be read is kept unread and the
// design opens in auto mode.
void read_layout(const document::ValueTree::Map& design_map, document::Design& design, OpenReport& report) {
  // Null when the design has no layout. The failure branch dereferences this pointer, so it counts
  // on read_manual_layout not failing for null.
  const document::ValueTree* layout = design_map.find("layout");
  Result<std::vector<document::PiecePose>> placements = read_manual_layout(layout);
  if (placements) {
    design.layout = std::move(*placements);
  } else {
    report.keep_unreadable(IssueKind::INVALID_LAYOUT, std::nullopt, "layout",
                           failure_text(placements.error()) + "; opened in auto mode", wrap_in_map("layout", *layout));
  }
}

}  // namespace

Result<document::Design> read_yaml_design(const std::string& path, const Catalog& catalog, const store::IncludeChain& given,
                                OpenReport& report) {
  store::IncludeChain chain = given;
  // The chain may already end with this path, and adding it twice would distort the depth count.
  // The path has to be in the chain before the roots are worked out, since they start from its
  // first entry.
  if (chain.paths.empty() || chain.paths.back() != path) chain.paths.push_back(path);
  // Only a read that starts without a budget makes one; nested reads find it in the chain they are
  // given.
  if (!chain.budget) chain.budget = std::make_shared<store::IncludeBudget>();
  const std::vector<std::string> roots = roots_of(chain, path);
  const std::string folder = folder_of(path);

  // Declared ahead of the rows, which hold pointers to its elements, so it outlives them.
  std::vector<YamlPlaces> places;
  KOLVO_TRY(const std::vector<document::ValueTree> documents, read_yaml_file(path, chain.budget.get(), &places));
  KOLVO_TRY(const document::ValueTree::Map design_map, read_design_map(documents, path));

  YamlItemContext context;
  context.folder = folder;
  context.catalog = &catalog;
  context.roots = roots;
  read_defaults(design_map, context, report);
  document::Design design;
  // Has to come before the thickness is taken from the stock below.
  read_stock(design_map, ValuePlaces{path, places.empty() ? nullptr : &places.front(), "/stock"}, design, report);
  context.assets = map_without_nulls(design_map.find("assets"));
  if (const document::ValueTree* product = design_map.find("product")) context.product = document::to_text(*product);
  // A T that is absent or no number leaves the context's thickness as it was.
  if (const document::ParamValue* thickness = design.stock.params.find("T"); thickness != nullptr && thickness->number_if())
    context.thickness = *thickness->number_if();

  const ItemRows rows = gather_item_rows(design_map, documents, places, path, folder, roots, report);
  // Filled from the library files and then from the inline components, both before add_item_rows,
  // which looks up `use` rows in it.
  ComponentLibrary library;
  read_design_libraries(design_map.find("libraries"), folder, roots, catalog, library, report);
  read_inline_components(design_map.find("components"), folder, catalog, library, report);
  KOLVO_TRY_STATUS(add_item_rows(rows, library, context, path, design, report));

  // Runs after the design's own items are in place, so included items follow them and their
  // findings are shifted by the right count.
  KOLVO_TRY_STATUS(
      read_design_includes(design_map.find("include"), folder, roots, catalog, chain, path, design.items, report));
  if (chain.paths.size() == 1 && design.items.size() > kMaxDesignItems)
    return fail(path + " holds more than " + std::to_string(kMaxDesignItems) + " items", "too_many_items");

  read_layout(design_map, design, report);
  // Keys that are not a design's own are carried along unread, so that saving can write them back.
  for (const auto& [key, value] : design_map)
    if (!is_design_key(key)) design.extras.insert_or_assign(key, value);
  return design;
}

void install_yaml_design_reader() {
  store::set_yaml_design_reader(
      [](const std::string& canonical_path, const Catalog& catalog,
         const store::IncludeChain& chain) -> Result<store::YamlDesignRead> {
        OpenReport report;
        Result<document::Design> design = read_yaml_design(canonical_path, catalog, chain, report);
        // A failed read hands back only its error; the findings gathered up to then go with the
        // local report.
        if (!design) return fail(design.error());
        store::YamlDesignRead read;
        read.design = std::move(*design);
        // While reading, the kept trees gather in the report, and only here do they move into the
        // design. A direct caller of read_yaml_design finds them in its OpenReport, while
        // read_design_includes takes them from the opened design.
        read.design.unreadable = std::move(report.unreadable);
        read.notes = std::move(report.issues);
        return read;
      });
}

}  // namespace kolvo::design::yaml
