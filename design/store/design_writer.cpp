/*
 * Turns the parts of a design document into SQLite rows: parameter sets, decals, mounts, layout
 * pieces, orders and value trees. Rows go through RowWriter, which keeps one prepared statement
 * per SQL text; embedded files go through AssetWriter, so equal content is inserted once and rows
 * carry its key. Where a row may refer to a file, the file is stored first, because the row needs
 * either the key or, when nothing was stored, the text. Positions follow the document's order. A
 * failed bind or step ends the writer at once; rows inserted before it stay, as nothing here rolls
 * back.
 */
#include "design/store/design_writer.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/ascii.h"
#include "base/unicode.h"
#include "design/components/file_references.h"
#include "document/value_tree_depth.h"
#include "design/store/design_reader.h"
#include "base/xml/checked_file.h"
#include "mark_base/plain_number.h"
#include "mark/base64.h"
#include "mark/mark_template.h"

namespace kolvo::design::store {

namespace {

// Below this bound a double holds every whole number exactly. The bound itself is left out, since
// 2^53 + 1 rounds to the same double.
constexpr double TWO_TO_53 = 9007199254740992.0;

// NOT NULL REAL columns take no NaN (SQLite stores it as NULL) and no
// infinity a reader could act on; writing 0 in its place would save a
// different design than the one shown, so the save fails instead.
Status bind_finite(Statement& statement, int index, double value, std::string_view what) {
  // The sentence names the value through `what`, so the message tells which field stopped the
  // save.
  if (!std::isfinite(value)) {
    return fail(std::string(what) + " is " + mark_base::format_plain_number(value) + ", not a finite number");
  }
  return statement.bind(index, value);
}

// SQLite integers are signed 64-bit, so an unsigned index above the signed maximum is held at that
// maximum instead of wrapping to a negative position.
std::int64_t capped_index(std::uint64_t index) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(index > most ? most : index);
}

// An absent value becomes SQL NULL, which is not the same as an empty string: an empty text that
// is present is bound as text.
Status bind_optional(Statement& statement, int index, const std::optional<std::string>& text) {
  return text ? statement.bind(index, std::string_view(*text)) : statement.bind_null(index);
}
Status bind_optional(Statement& statement, int index, const std::optional<double>& number) {
  return number ? statement.bind(index, *number) : statement.bind_null(index);
}
Status bind_optional(Statement& statement, int index, const std::optional<std::int64_t>& number) {
  return statement.bind(index, number);
}

// Views the text's own memory without copying, so the text must outlive the span.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Markup begins with "<" once leading white space is passed over.
bool is_markup(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8's byte-order mark
  // Trimming comes after the byte-order mark is removed, so a mark followed by blanks and "<"
  // still counts as markup. An empty or all-blank text does not, and "logo.svg" is left to be
  // taken as a file name.
  std::string_view trimmed = unicode::trim_white_space(text);
  return !trimmed.empty() && trimmed.front() == '<';
}

bool has_placeholder(std::string_view text) { return !mark::find_template_placeholders(text).empty(); }

// The text of one entry inside a joined list. An entry that is itself a list gives an empty
// string, so nesting is not carried into the joined text.
std::string list_entry_text(const document::ParamValue& entry) {
  if (const double* number = entry.number_if()) return mark_base::format_plain_number(*number);
  if (const std::string* text = entry.text_if()) return *text;
  return std::string();
}

// The SQL inserting `count` list elements, the first two parameters (set and
// key) shared by all.
std::string element_insert_sql(std::size_t count) {
  // With count 2 the rows are (?1, ?2, ?3 ... ?7) and (?1, ?2, ?8 ... ?12). The column order must
  // match the binding order in write_list_elements.
  std::string sql = "INSERT INTO param_element (set_id, key, position, kind, integer_value, real_value, text_value) "
                    "VALUES ";
  for (std::size_t n = 0; n < count; ++n) {
    // Parameters 1 and 2 are shared, so element n starts at 3 + 5n: 3, 8, 13 and so on.
    // write_list_elements repeats this formula, and the two must change together.
    const std::size_t first = 3 + 5 * n;
    if (n > 0) sql += ", ";
    sql += "(?1, ?2";
    for (std::size_t k = 0; k < 5; ++k) sql += ", ?" + std::to_string(first + k);
    sql += ")";
  }
  return sql;
}

// A long list is written ELEMENT_BATCH elements to a statement: one statement
// per element spends most of a large save on stepping statements.
Status write_list_elements(RowWriter& rows, std::int64_t set, std::string_view key, const document::ParamValue::List& list) {
  // A list of 130 elements goes out as batches of 64, 64 and 2. An empty list runs no statement,
  // so only its "list" row in param shows that it exists.
  constexpr std::size_t ELEMENT_BATCH = 64;
  // Built once, as its text is the same for every full batch. The shorter last batch gets SQL of
  // its own length, because any unfilled tuple would insert a row of NULLs.
  static const std::string full_batch = element_insert_sql(ELEMENT_BATCH);
  for (std::size_t start = 0; start < list.size(); start += ELEMENT_BATCH) {
    const std::size_t count = std::min(ELEMENT_BATCH, list.size() - start);
    KOLVO_TRY(Statement * insert, rows.statement(count == ELEMENT_BATCH ? full_batch : element_insert_sql(count)));
    KOLVO_TRY_STATUS(insert->bind(1, set));
    KOLVO_TRY_STATUS(insert->bind(2, key));
    for (std::size_t n = 0; n < count; ++n) {
      const ParamColumns entry = param_value_columns(list[start + n]);
      const int first = static_cast<int>(3 + 5 * n);
      // The position counts through the whole list, not within the batch: the first element of the
      // second batch gets 64.
      KOLVO_TRY_STATUS(insert->bind(first, capped_index(start + n)));
      KOLVO_TRY_STATUS(insert->bind(first + 1, std::string_view(entry.kind)));
      KOLVO_TRY_STATUS(bind_optional(*insert, first + 2, entry.integer_value));
      KOLVO_TRY_STATUS(bind_optional(*insert, first + 3, entry.real_value));
      KOLVO_TRY_STATUS(bind_optional(*insert, first + 4, entry.text_value));
    }
    KOLVO_TRY_STATUS(insert->run());
  }
  return ok();
}

}  // namespace

// Picks the column type by value: 3.0 becomes integer 3, 0.5 stays real, and a whole number of
// 2^53 or more stays real too. A list given here is flattened, so the number 1 and the text "a"
// become the text "1,a". write_param_set avoids that for a top-level list by writing elements; a
// list nested inside a list does come through here.
ParamColumns param_value_columns(const document::ParamValue& value) {
  ParamColumns columns;
  if (const double* number = value.number_if()) {
    double x = *number;
    // NaN and the infinities are kept as text, because SQLite would store a NaN as NULL and the
    // value would be lost. This test must come first: trunc of an infinity equals itself.
    if (!std::isfinite(x)) {
      columns.kind = "text";
      columns.text_value = mark_base::format_plain_number(x);
    } else if (std::trunc(x) == x && std::fabs(x) < TWO_TO_53) {
      columns.kind = "integer";
      columns.integer_value = static_cast<std::int64_t>(x);  // exact: |x| < 2^53; -0 gives 0
    } else {
      columns.kind = "real";
      columns.real_value = x;
    }
    return columns;
  }
  columns.kind = "text";
  if (const std::string* text = value.text_if()) {
    columns.text_value = *text;
    return columns;
  }
  std::string joined;
  // Number and text are ruled out above, so the value has to be a list here. Another kind added to
  // ParamValue would need its own branch before this dereference.
  const document::ParamValue::List& list = *value.list_if();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += ',';
    joined += list_entry_text(list[i]);
  }
  columns.text_value = std::move(joined);
  return columns;
}

// "sha256-" followed by the first 8 digest bytes as 16 lower-case hex digits, 23 characters in
// all. The same text gives the same key in every save, so changing the length or the hashed text
// changes the keys of files already saved.
std::string asset_key(std::string_view hashed_text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(hashed_text.data()), hashed_text.size());
  static constexpr char HEX[] = "0123456789abcdef";
  std::string key = "sha256-";
  for (int i = 0; i < 8; ++i) {
    // The high half of the byte comes first: 0xA7 gives "a7".
    key += HEX[digest[i] >> 4];
    key += HEX[digest[i] & 15];
  }
  return key;
}

// ---------------------------------------------------------------------------
// Statements

Result<Statement*> RowWriter::statement(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    KOLVO_TRY(Statement prepared, db_->prepare(sql));
    found = statements_.emplace(std::string(sql), std::make_unique<Statement>(std::move(prepared))).first;
  } else {
    // A failed step leaves its code for the reset to repeat; the caller has
    // already seen that failure, so only the reset itself matters here.
    (void)found->second->reset();
    // A reset keeps the old bindings. Without this call a parameter left unbound would repeat the
    // previous row's value instead of being NULL.
    KOLVO_TRY_STATUS(found->second->clear_bindings());
  }
  return found->second.get();
}

// ---------------------------------------------------------------------------
// Embedded files

Result<std::string> store_asset(AssetWriter& assets, std::string_view type, std::string_view hashed_text,
                                std::span<const std::uint8_t> bytes) {
  std::string key = asset_key(hashed_text);
  if (auto found = assets.written.find(key); found != assets.written.end()) {
    if (found->second == type) return key;
    // The same text is already stored under another type, and one row holds one type. Hashing
    // "type:text" instead, such as "font:" before the text, gives this use a key and a row of its
    // own.
    key = asset_key(std::string(type) + ":" + std::string(hashed_text));
    if (auto again = assets.written.find(key); again != assets.written.end()) return key;
  }
  KOLVO_TRY(Statement * insert, assets.rows->statement("INSERT INTO asset (key, type, data) VALUES (?1, ?2, ?3)"));
  KOLVO_TRY_STATUS(insert->bind(1, std::string_view(key)));
  KOLVO_TRY_STATUS(insert->bind(2, type));
  KOLVO_TRY_STATUS(insert->bind_blob(3, bytes));
  KOLVO_TRY_STATUS(insert->run());
  // Recorded only after the insert has run, so a failed insert leaves no key that later rows could
  // point to.
  assets.written.emplace(key, std::string(type));
  return key;
}

// Gives the key of the stored artwork, or none when the text is a file name that was not read.
// None is not a failure: the caller then saves the text itself.
Result<std::optional<std::string>> write_svg_asset(AssetWriter& assets, std::string_view text) {
  // Artwork goes into the file byte for byte, whatever its encoding: SVG
  // may be UTF-16 or UTF-32 with a byte-order mark, or declare Latin-1. A
  // text that is not UTF-8 is such artwork as the file held it, never a name.
  std::string markup;
  if (is_markup(text) || !unicode::is_valid_utf8(text)) {
    markup = std::string(text);
  } else {
    // With file reading off, only artwork already held in the text is embedded, and names stay
    // names.
    if (!assets.read_files) return std::optional<std::string>();
    auto file = read_checked_file(text, CheckedFileKind::Svg);
    if (!file) return std::optional<std::string>();  // the name stays as written
    markup = *file;
  }
  KOLVO_TRY(std::string key, store_asset(assets, "svg", markup, text_bytes(markup)));
  return std::optional<std::string>(std::move(key));
}

// The font and PNG counterpart of write_svg_asset, for content held as a data URI that begins with
// `prefix`, or else named by file. None again means that the caller keeps the text, here also when
// the base64 cannot be decoded.
Result<std::optional<std::string>> write_data_asset(AssetWriter& assets, std::string_view type,
                                                    std::string_view prefix, std::string_view text) {
  std::vector<std::uint8_t> bytes;
  if (text.starts_with(prefix)) {
    std::optional<std::string> decoded = kolvo::base64_decode(text.substr(prefix.size()));
    if (!decoded) return std::optional<std::string>();
    bytes.assign(decoded->begin(), decoded->end());
  } else {
    if (!assets.read_files) return std::optional<std::string>();
    CheckedFileKind kind = type == "png" ? CheckedFileKind::Png : CheckedFileKind::Font;
    auto file = read_checked_file(text, kind);
    if (!file) return std::optional<std::string>();
    bytes.assign(file->begin(), file->end());
  }
  // The key is taken from the freshly encoded bytes, not from the text as given. A font given as a
  // data URI and the same font read from a file therefore share one key and one row.
  std::string hashed = base64_encode(bytes);
  KOLVO_TRY(std::string key, store_asset(assets, type, hashed, bytes));
  return std::optional<std::string>(std::move(key));
}

// ---------------------------------------------------------------------------
// Parameter sets

Result<std::int64_t> write_param_set(SetWriter& sets, AssetWriter& assets, const document::ParamSet& set,
                                     const product::Product* product) {
  RowWriter& rows = *sets.rows;
  // The counter moves on before anything is written, so each set written through this SetWriter
  // gets a different id. The id is returned for the caller's own rows to refer to.
  std::int64_t number = sets.next_set++;
  {
    // The set's row is written even when the set has no parameters, so an empty set still has an
    // id to refer to.
    KOLVO_TRY(Statement * insert, rows.statement("INSERT INTO param_set (id) VALUES (?1)"));
    KOLVO_TRY_STATUS(insert->bind(1, number));
    KOLVO_TRY_STATUS(insert->run());
  }
  std::vector<std::string> file_keys;
  if (product != nullptr) {
    // A product that cannot give its settings stores no value as a file.
    if (auto schema = product->product_settings_schema(); schema && *schema) file_keys = file_setting_keys((*schema)->entries);
  }
  std::size_t position = 0;
  for (const auto& [key, value] : set) {
    ParamColumns columns;
    std::optional<std::string> asset;
    const std::string* text = value.text_if();
    // Only a non-empty text under a file setting can become an asset. A number or a list under
    // such a key, and any value when there is no product, is stored as an ordinary value.
    if (text != nullptr && !text->empty() && std::find(file_keys.begin(), file_keys.end(), key) != file_keys.end()) {
      if (key == "FONT") {
        KOLVO_TRY(asset, write_data_asset(assets, "font", mark::kFontDataUriPrefix, *text));
      } else {
        KOLVO_TRY(asset, write_svg_asset(assets, *text));
      }
    }
    const document::ParamValue::List* list = value.list_if();
    // An asset row leaves the three value columns NULL and carries only the key; a list row leaves
    // all of them NULL and keeps its content in param_element. If no asset was stored, the text
    // falls through to the last branch and is saved as written.
    if (asset) {
      columns.kind = "asset";
    } else if (list != nullptr) {
      columns.kind = "list";
    } else {
      columns = param_value_columns(value);
    }
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO param (set_id, key, position, kind, integer_value, real_value, text_value, "
                             "asset_key) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    KOLVO_TRY_STATUS(insert->bind(1, number));
    KOLVO_TRY_STATUS(insert->bind(2, std::string_view(key)));
    KOLVO_TRY_STATUS(insert->bind(3, capped_index(position)));
    KOLVO_TRY_STATUS(insert->bind(4, std::string_view(columns.kind)));
    KOLVO_TRY_STATUS(bind_optional(*insert, 5, columns.integer_value));
    KOLVO_TRY_STATUS(bind_optional(*insert, 6, columns.real_value));
    KOLVO_TRY_STATUS(bind_optional(*insert, 7, columns.text_value));
    KOLVO_TRY_STATUS(bind_optional(*insert, 8, asset));
    KOLVO_TRY_STATUS(insert->run());
    // Requested only after the param row has run. The elements are tied to it by set id and key.
    if (list != nullptr && !asset) KOLVO_TRY_STATUS(write_list_elements(rows, number, key, *list));
    ++position;
  }
  return number;
}

// ---------------------------------------------------------------------------
// Decals, mounts, layout, orders

Result<DecalFiles> write_decal_files(AssetWriter& assets, const document::Decal& decal, bool raster) {
  DecalFiles files;
  std::optional<std::string> payload_key;
  // A payload with placeholders is a template, so it stays as text and its placeholders remain
  // there to be filled in.
  if (!has_placeholder(decal.payload)) {
    if (decal.kind == "svg") {
      KOLVO_TRY(payload_key, write_svg_asset(assets, decal.payload));
    } else if (raster && decal.kind == "raster") {
      KOLVO_TRY(payload_key, write_data_asset(assets, "png", mark::kPngDataUriPrefix, decal.payload));
    }
  }
  if (payload_key) {
    files.payload_asset = std::move(payload_key);
  } else {
    files.payload_text = decal.payload;
  }
  std::optional<std::string> font_key;
  if (decal.kind == "filledtext" && !decal.font.empty()) {
    KOLVO_TRY(font_key, write_data_asset(assets, "font", mark::kFontDataUriPrefix, decal.font));
  }
  if (font_key) {
    files.font_asset = std::move(font_key);
  } else {
    // Reached also for kinds other than "filledtext" and for an empty font, which is saved as an
    // empty text and not as NULL.
    files.font_text = decal.font;
  }
  return files;
}

// The column holds the document's name for the spot in ASCII capitals; anchor_column does the same
// for anchors. Renaming either in the document changes what is saved.
std::string placement_spot_column(document::PlacementSpot spot) {
  return ascii_upper(document::placement_spot_name(spot));
}

std::string anchor_column(document::Anchor anchor) {
  return ascii_upper(document::anchor_name(anchor));
}

namespace {

// Binds the five placement columns at `first` ... `first` + 4: placement,
// margin, anchor, offset x, offset y.
Status bind_placement(Statement& statement, int first, const document::Placement& placement) {
  // No spot is saved as NULL, yet the margin, anchor and offsets are still bound, so these
  // settings are kept while no spot is chosen.
  if (placement.spot) {
    KOLVO_TRY_STATUS(statement.bind(first, std::string_view(placement_spot_column(*placement.spot))));
  } else {
    KOLVO_TRY_STATUS(statement.bind_null(first));
  }
  KOLVO_TRY_STATUS(bind_finite(statement, first + 1, placement.placement_margin, "a placement margin"));
  KOLVO_TRY_STATUS(statement.bind(first + 2, std::string_view(anchor_column(placement.anchor))));
  KOLVO_TRY_STATUS(bind_finite(statement, first + 3, placement.offset_x, "a placement offset x"));
  KOLVO_TRY_STATUS(bind_finite(statement, first + 4, placement.offset_y, "a placement offset y"));
  return ok();
}

// Binds the 19 columns every decal schema has (?1 to ?19, those of the first
// schema), so the current and the first schema's rows cannot drift apart.
Status bind_first_decal_columns(Statement& statement, std::int64_t item_id, std::size_t position, const document::Decal& decal,
                                const DecalFiles& files) {
  KOLVO_TRY_STATUS(statement.bind(1, item_id));
  KOLVO_TRY_STATUS(statement.bind(2, capped_index(position)));
  KOLVO_TRY_STATUS(statement.bind(3, std::string_view(decal.part)));
  KOLVO_TRY_STATUS(statement.bind(4, std::string_view(decal.kind)));
  KOLVO_TRY_STATUS(bind_optional(statement, 5, files.payload_text));
  KOLVO_TRY_STATUS(bind_optional(statement, 6, files.payload_asset));
  KOLVO_TRY_STATUS(bind_finite(statement, 7, decal.x, "a decal's x"));
  KOLVO_TRY_STATUS(bind_finite(statement, 8, decal.y, "a decal's y"));
  KOLVO_TRY_STATUS(bind_finite(statement, 9, decal.width, "a decal's width"));
  KOLVO_TRY_STATUS(bind_finite(statement, 10, decal.height, "a decal's height"));
  KOLVO_TRY_STATUS(statement.bind(11, std::int64_t{decal.quarter_turns}));
  KOLVO_TRY_STATUS(statement.bind(12, std::string_view(decal.block)));
  KOLVO_TRY_STATUS(bind_optional(statement, 13, files.font_text));
  KOLVO_TRY_STATUS(bind_optional(statement, 14, files.font_asset));
  // Fills ?15 to ?19, the last of the shared columns. Columns added by later schemas therefore
  // start at ?20 in write_decal.
  KOLVO_TRY_STATUS(bind_placement(statement, 15, decal.placement));
  return ok();
}

}  // namespace

Status write_decal(RowWriter& rows, AssetWriter& assets, std::int64_t item_id, std::size_t position,
                   const document::Decal& decal) {
  // Files come before the decal's statement, since storing one can fail or run an insert of its
  // own, and the key has to be known when the row is bound.
  KOLVO_TRY(DecalFiles files, write_decal_files(assets, decal, true));
  KOLVO_TRY(Statement * insert,
            rows.statement("INSERT INTO decal (item_id, position, part, kind, payload_text, payload_asset, x, y, "
                           "width, height, quarter_turns, block, font_text, font_asset, placement, placement_margin, "
                           "anchor, offset_x, offset_y, qr_level, qr_encoding, text_align, line_spacing, pitch, face, "
                           "fill_finish) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                           "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26)"));
  KOLVO_TRY_STATUS(bind_first_decal_columns(*insert, item_id, position, decal, files));
  KOLVO_TRY_STATUS(insert->bind(20, std::string_view(decal.qr_level)));
  KOLVO_TRY_STATUS(insert->bind(21, std::string_view(decal.qr_encoding)));
  KOLVO_TRY_STATUS(insert->bind(22, document::text_align_name(decal.text_align)));
  KOLVO_TRY_STATUS(bind_finite(*insert, 23, decal.line_spacing, "a decal's line spacing"));
  KOLVO_TRY_STATUS(bind_finite(*insert, 24, decal.pitch, "a decal's pitch"));
  KOLVO_TRY_STATUS(insert->bind(25, document::face_name(decal.face)));
  KOLVO_TRY_STATUS(insert->bind(26, document::fill_finish_name(decal.fill_finish)));
  return insert->run();
}

// Writes the first schema's 19 columns only, with PNG payloads left as text. The QR settings, text
// alignment, line spacing, pitch, face and fill finish have no column there and are not written.
Status write_v1_decal(RowWriter& rows, AssetWriter& assets, std::int64_t item_id, std::size_t position,
                      const document::Decal& decal) {
  KOLVO_TRY(DecalFiles files, write_decal_files(assets, decal, false));
  KOLVO_TRY(Statement * insert,
            rows.statement("INSERT INTO decal (item_id, position, part, kind, payload_text, payload_asset, x, y, "
                           "width, height, quarter_turns, block, font_text, font_asset, placement, placement_margin, "
                           "anchor, offset_x, offset_y) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                           "?13, ?14, ?15, ?16, ?17, ?18, ?19)"));
  KOLVO_TRY_STATUS(bind_first_decal_columns(*insert, item_id, position, decal, files));
  return insert->run();
}

Status write_mounts(RowWriter& rows, std::int64_t item_id, std::span<const document::Mount> mounts) {
  for (std::size_t k = 0; k < mounts.size(); ++k) {
    const document::Mount& mount = mounts[k];
    KOLVO_TRY(Statement * insert,
              rows.statement("INSERT INTO mount (item_id, position, part, x, y, diameter, length, angle, placement, "
                             "placement_margin, anchor, offset_x, offset_y) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                             "?9, ?10, ?11, ?12, ?13)"));
    KOLVO_TRY_STATUS(insert->bind(1, item_id));
    KOLVO_TRY_STATUS(insert->bind(2, capped_index(k)));
    KOLVO_TRY_STATUS(insert->bind(3, std::string_view(mount.part)));
    KOLVO_TRY_STATUS(bind_finite(*insert, 4, mount.x, "a mount's x"));
    KOLVO_TRY_STATUS(bind_finite(*insert, 5, mount.y, "a mount's y"));
    KOLVO_TRY_STATUS(bind_finite(*insert, 6, mount.diameter, "a mount's diameter"));
    KOLVO_TRY_STATUS(bind_finite(*insert, 7, mount.length, "a mount's length"));
    KOLVO_TRY_STATUS(bind_finite(*insert, 8, mount.angle, "a mount's angle"));
    // Takes ?9 to ?13, so a column added before the placement moves this start index as well.
    KOLVO_TRY_STATUS(bind_placement(*insert, 9, mount.placement));
    KOLVO_TRY_STATUS(insert->run());
  }
  return ok();
}

Status write_layout_pieces(RowWriter& rows, std::span<const document::PiecePose> layout) {
  for (std::size_t n = 0; n < layout.size(); ++n) {
    const document::PiecePose& pose = layout[n];
    KOLVO_TRY(Statement * insert, rows.statement("INSERT INTO layout_piece (position, piece, board, x, y, rotation) "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    // The index is saved because table rows have no order of their own; a reader needs it to
    // restore the sequence.
    KOLVO_TRY_STATUS(insert->bind(1, capped_index(n)));
    KOLVO_TRY_STATUS(insert->bind(2, std::string_view(pose.piece)));
    KOLVO_TRY_STATUS(insert->bind(3, std::int64_t{pose.board}));
    KOLVO_TRY_STATUS(bind_finite(*insert, 4, pose.x, "a layout piece's x"));
    KOLVO_TRY_STATUS(bind_finite(*insert, 5, pose.y, "a layout piece's y"));
    KOLVO_TRY_STATUS(insert->bind(6, std::int64_t{pose.rotation}));
    KOLVO_TRY_STATUS(insert->run());
  }
  return ok();
}

// Collects the distinct orders by first appearance and returns them in that order, so the order at
// index n has id n + 1. Items of orders A, B, A give A id 1 and B id 2. The placing comes from the
// first item of an order; those of later items are not looked at. With no items the table ends up
// empty.
Result<std::vector<JobOrder>> write_job_orders(RowWriter& rows, std::span<const document::CutListItem> items) {
  std::vector<JobOrder> orders;
  std::map<std::string_view, std::size_t> seen;
  for (const document::CutListItem& item : items) {
    if (seen.contains(item.order)) continue;
    seen.emplace(item.order, orders.size());
    orders.push_back(JobOrder{item.order, item.placing});
  }
  {
    // The orders migration leaves one blank order even in an empty database;
    // the design's own orders take its place.
    KOLVO_TRY(Statement * clear, rows.statement("DELETE FROM job_order"));
    KOLVO_TRY_STATUS(clear->run());
  }
  for (std::size_t n = 0; n < orders.size(); ++n) {
    const JobOrder& order = orders[n];
    KOLVO_TRY(Statement * insert, rows.statement("INSERT INTO job_order (id, position, number, placing, width, length) "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    KOLVO_TRY_STATUS(insert->bind(1, capped_index(n + 1)));
    KOLVO_TRY_STATUS(insert->bind(2, capped_index(n)));
    KOLVO_TRY_STATUS(insert->bind(3, std::string_view(order.number)));
    KOLVO_TRY_STATUS(insert->bind(4, document::order_placing_mode_name(order.placing.mode)));
    // Only a fixed placing has a rectangle. For the other modes width and length are NULL, so
    // leftover sizes in the document are not saved as if they applied.
    if (order.placing.mode == document::OrderPlacing::Mode::Fixed) {
      KOLVO_TRY_STATUS(insert->bind(5, order.placing.width));
      KOLVO_TRY_STATUS(insert->bind(6, order.placing.length));
    } else {
      KOLVO_TRY_STATUS(insert->bind_null(5));
      KOLVO_TRY_STATUS(insert->bind_null(6));
    }
    KOLVO_TRY_STATUS(insert->run());
  }
  return orders;
}

// ---------------------------------------------------------------------------
// Node trees

namespace {

// One tree node as its row holds it. At most one value field is set; for a map, a list or an empty
// value none is, and `kind` alone tells them apart. `kind` is a view and does not own its text.
struct NodeColumns {
  std::string_view kind;
  std::optional<std::int64_t> integer_value;
  std::optional<double> real_value;
  std::optional<std::string> text_value;
};

NodeColumns node_columns(const document::ValueTree& tree) {
  NodeColumns columns{tree.kind_name(), {}, {}, {}};
  if (const auto* integer = std::get_if<std::int64_t>(&tree.value)) {
    columns.integer_value = *integer;
  } else if (const auto* real = std::get_if<double>(&tree.value)) {
    if (std::isfinite(*real)) {
      columns.real_value = *real;
    } else {
      // The kind changes together with the column, so a NaN or an infinity comes back as text and
      // not as a real.
      columns.kind = "text";
      columns.text_value = mark_base::format_plain_number(*real);
    }
  } else if (const auto* text = std::get_if<std::string>(&tree.value)) {
    columns.text_value = *text;
  } else if (const auto* flag = std::get_if<bool>(&tree.value)) {
    // Stored as 1 or 0 in the integer column; the kind keeps a flag apart from a whole number.
    columns.integer_value = *flag ? 1 : 0;
  }
  return columns;
}

// Writes the node, then its children, depth first. A map holding "a" with a list of two gets ids 1
// for the map, 2 for the list, and 3 and 4 for its elements, so a parent's id is always lower than
// its children's and its row is there before them.
Status write_node(NodeWriter& nodes, std::optional<std::int64_t> parent, std::optional<std::string_view> key,
                  std::uint64_t position, const document::ValueTree& tree, std::size_t depth) {
  // Checked before an id is taken or a row written, which also bounds the recursion. The root
  // counts as level 1, so a tree of exactly the maximum depth is saved. The reader refuses deeper
  // trees, so saving one would make a file that cannot be opened.
  if (depth > document::MAX_VALUE_TREE_DEPTH) {
    return fail("a value tree in the design is nested deeper than " + std::to_string(document::MAX_VALUE_TREE_DEPTH) +
                " levels");
  }
  std::int64_t id = nodes.next_id++;
  NodeColumns columns = node_columns(tree);
  {
    // The block ends before the recursion because the children use the same SQL text and so the
    // same statement, which their call resets.
    KOLVO_TRY(Statement * insert,
              nodes.rows->statement("INSERT INTO " + nodes.table +
                                    " (id, parent_id, key, position, kind, integer_value, real_value, text_value) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    KOLVO_TRY_STATUS(insert->bind(1, id));
    KOLVO_TRY_STATUS(insert->bind(2, parent));
    if (key) {
      KOLVO_TRY_STATUS(insert->bind(3, *key));
    } else {
      KOLVO_TRY_STATUS(insert->bind_null(3));
    }
    KOLVO_TRY_STATUS(insert->bind(4, capped_index(position)));
    KOLVO_TRY_STATUS(insert->bind(5, columns.kind));
    KOLVO_TRY_STATUS(bind_optional(*insert, 6, columns.integer_value));
    KOLVO_TRY_STATUS(bind_optional(*insert, 7, columns.real_value));
    KOLVO_TRY_STATUS(bind_optional(*insert, 8, columns.text_value));
    KOLVO_TRY_STATUS(insert->run());
  }
  if (const auto* map = std::get_if<document::ValueTree::Map>(&tree.value)) {
    std::uint64_t index = 0;
    for (const auto& [child_key, child] : *map) {
      // Map children carry their key and list children carry none. Both are numbered from 0 within
      // their parent.
      KOLVO_TRY_STATUS(write_node(nodes, id, std::string_view(child_key), index++, child, depth + 1));
    }
  } else if (const auto* list = std::get_if<document::ValueTree::List>(&tree.value)) {
    for (std::size_t index = 0; index < list->size(); ++index) {
      KOLVO_TRY_STATUS(write_node(nodes, id, std::nullopt, index, (*list)[index], depth + 1));
    }
  }
  return ok();
}

}  // namespace

Status write_node_tree(NodeWriter& nodes, std::optional<std::int64_t> parent, std::optional<std::string_view> key,
                       std::uint64_t position, const document::ValueTree& tree) {
  // A table name cannot be a bound parameter and is joined into the SQL text, so only these two
  // names are let through.
  if (nodes.table != "extra_node" && nodes.table != "unreadable_node") return fail("no node table " + nodes.table);
  return write_node(nodes, parent, key, position, tree, 1);
}

Status write_extras(RowWriter& rows, const document::OrderedMap<document::ValueTree>& extras) {
  // One counter serves all the trees of the table, which keeps node ids unique across roots. It
  // starts at 1 on every call, so a second call on the same database would give the same ids
  // again.
  NodeWriter nodes{&rows, "extra_node", 1};
  std::uint64_t position = 0;
  for (const auto& [name, tree] : extras) {
    KOLVO_TRY_STATUS(write_node_tree(nodes, std::nullopt, std::string_view(name), position++, tree));
  }
  return ok();
}

Status write_unreadable(RowWriter& rows, std::span<const document::ValueTree> unreadable) {
  NodeWriter nodes{&rows, "unreadable_node", 1};
  for (std::size_t position = 0; position < unreadable.size(); ++position) {
    // These roots have neither parent nor key; their position alone keeps their order.
    KOLVO_TRY_STATUS(write_node_tree(nodes, std::nullopt, std::nullopt, position, unreadable[position]));
  }
  return ok();
}

}  // namespace kolvo::design::store
