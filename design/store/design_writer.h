// Writing the design document's rows into a design database, shared by the
// save and the legacy YAML import. Both write one fresh in-memory database in
// one transaction, so a writer's failure leaves rows only in a transaction the
// caller abandons.
//
// Statements are prepared once per database (RowWriter), not per row. NaN or
// infinite reals bound to NOT NULL REAL columns are written as 0 (SQLite would
// store NaN as NULL).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "document/settings/settings_schema.h"
#include "design/store/sqlite.h"
#include "product/product.h"

namespace kolvo::design::store {

// A `param` or `param_element` row's value columns; exactly one is set.
struct ParamColumns {
  std::string kind;  // "integer", "real" or "text"
  std::optional<std::int64_t> integer_value;
  std::optional<double> real_value;
  std::optional<std::string> text_value;
  friend bool operator==(const ParamColumns&, const ParamColumns&) = default;
};

// A whole finite number below 2^53 in magnitude is an integer (-0 gives 0),
// another finite number a real, NaN and the infinities the text "NaN",
// "Infinity", "-Infinity"; a text is a text; a list (an entry of a list) the
// text of its entries joined by "," (numbers by format_plain_number, deeper
// lists as the empty text).
ParamColumns param_value_columns(const document::ParamValue& value);

// "sha256-" and the first 16 lowercase hex digits of the SHA-256 digest.
std::string asset_key(std::string_view hashed_text);

// Each statement is prepared on first use and must not outlive the connection.
class RowWriter {
 public:
  explicit RowWriter(Connection& db) : db_(&db) {}
  // Reset, with its bindings cleared.
  Result<Statement*> statement(std::string_view sql);
  Connection& db() { return *db_; }

 private:
  Connection* db_;
  std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

// A save reads files that values name (through the checked file reader only);
// the YAML import does not.
struct AssetWriter {
  RowWriter* rows = nullptr;
  bool read_files = false;
  std::map<std::string, std::string, std::less<>> written;  // key to its type
};

// Parameter sets numbered 1, 2, 3, ... in the order written.
struct SetWriter {
  RowWriter* rows = nullptr;
  std::int64_t next_set = 1;
};

// Writes the asset row once per key. An asset whose key is already written
// under another type is keyed by its type, ":" and the hashed text instead, so
// it never reads back as the other type.
Result<std::string> store_asset(AssetWriter& assets, std::string_view type, std::string_view hashed_text,
                                std::span<const std::uint8_t> bytes);

// Markup (the text begins with "<" after white space, stored as given) or,
// when files are read, an SVG file the text names; none otherwise, or when the
// checked reader refuses the file.
Result<std::optional<std::string>> write_svg_asset(AssetWriter& assets, std::string_view text);

// A data URL of that prefix holding valid Base64, or, when files are read, a
// file of the type ("font": a TrueType or OpenType font, "png": a PNG image)
// the text names; none otherwise.
Result<std::optional<std::string>> write_data_asset(AssetWriter& assets, std::string_view type,
                                                    std::string_view prefix, std::string_view text);

// Gives the set's number. `product` (may be null) decides which Text values
// become embedded files: its "file" settings, "FONT" as a font, any other as
// SVG; a product that cannot give its settings makes none.
Result<std::int64_t> write_param_set(SetWriter& sets, AssetWriter& assets, const document::ParamSet& set,
                                     const product::Product* product);

// Each an embedded file's key or the text.
struct DecalFiles {
  std::optional<std::string> payload_text;
  std::optional<std::string> payload_asset;
  std::optional<std::string> font_text;
  std::optional<std::string> font_asset;
};
// A payload without "{{placeholders}}" of kind "svg" or (when `raster` is
// allowed) "raster" is offered as SVG or PNG; a "filledtext" decal's non-empty
// font as a font. The YAML import leaves raster payloads as text.
Result<DecalFiles> write_decal_files(AssetWriter& assets, const document::Decal& decal, bool raster);

// The upper-case names files store: "CENTER", "CENTER_H", ...; "TOP_CENTER", ...
std::string placement_spot_column(document::PlacementSpot spot);
std::string anchor_column(document::Anchor anchor);

// All 26 columns of the current schema.
Status write_decal(RowWriter& rows, AssetWriter& assets, std::int64_t item_id, std::size_t position,
                   const document::Decal& decal);
// The first schema's 19 columns (the YAML import): later fields take the
// migrations' defaults; a raster payload stays text.
Status write_v1_decal(RowWriter& rows, AssetWriter& assets, std::int64_t item_id, std::size_t position,
                      const document::Decal& decal);
Status write_mounts(RowWriter& rows, std::int64_t item_id, std::span<const document::Mount> mounts);
Status write_layout_pieces(RowWriter& rows, std::span<const document::PiecePose> layout);

// `placing` is that of the order's first item.
struct JobOrder {
  std::string number;
  document::OrderPlacing placing;
};
// Each distinct order number, at its first item; the rows replace any the
// table held (the migrations leave one blank order). Item rows name the
// list's index + 1.
Result<std::vector<JobOrder>> write_job_orders(RowWriter& rows, std::span<const document::CutListItem> items);

// Node trees, depth first, parents before children, ids from 1 per table. A
// tree deeper than MAX_VALUE_TREE_DEPTH fails, as it would on reading.
struct NodeWriter {
  RowWriter* rows = nullptr;
  std::string table;  // "extra_node" or "unreadable_node"
  std::int64_t next_id = 1;
};
Status write_node_tree(NodeWriter& nodes, std::optional<std::int64_t> parent, std::optional<std::string_view> key,
                       std::uint64_t position, const document::ValueTree& tree);
Status write_extras(RowWriter& rows, const document::OrderedMap<document::ValueTree>& extras);
Status write_unreadable(RowWriter& rows, std::span<const document::ValueTree> unreadable);

}  // namespace kolvo::design::store
