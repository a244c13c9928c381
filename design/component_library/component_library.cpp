/*
 * Keeps a library of components in one TOML file whose top-level keys are the component names, and
 * turns cut-list items into the tables stored there. Saving and removing follow one path: find the
 * file's place, take its lock, read, change the table in memory, and write the whole file with the
 * lock still held. Loading takes no lock, and a missing file counts as an empty library. The item
 * writers omit values equal to the defaults that read_component_item fills in.
 */
#include "design/component_library/component_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

#include "base/files/file_replace.h"
#include "base/unicode.h"
#include "design/components/component_intake.h"
#include "definition/toml_writer.h"

namespace kolvo::design {

using definition::TomlEntry;
using definition::TomlValue;

namespace {

// Whole numbers from this magnitude on are written as floats.
constexpr double kLargestIntegerWritten = 9e15;

TomlValue number_to_toml(double v) {
  // So 3.0 is written as 3 and 2.5 stays a float. Below the limit a double holds whole numbers
  // exactly and the cast fits 64 bits. NaN and the infinities fail the first test and stay floats.
  if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < kLargestIntegerWritten)
    return TomlValue::integer(static_cast<std::int64_t>(v));
  return TomlValue::floating(v);
}

// Sets the key, replacing an entry of the same name in place.
void set_key(TomlValue::Table& table, std::string_view key, TomlValue value) {
  for (TomlEntry& e : table)
    if (e.key == key) {
      // The entry keeps its position, so replacing a component does not reorder the library.
      e.value = std::move(value);
      return;
    }
  table.push_back({std::string(key), std::move(value), {}});
}

// Appends without looking for an existing key, so the caller must not add the same name twice;
// set_key is for tables that may already hold it.
void add(TomlValue::Table& table, std::string_view key, TomlValue value) {
  table.push_back({std::string(key), std::move(value), {}});
}

std::string upper(std::string_view name) { return unicode::to_upper(name); }

TomlValue decal_to_toml(const document::Decal& d) {
  TomlValue::Table t;
  add(t, "part", TomlValue::string(d.part));
  add(t, "kind", TomlValue::string(d.kind));
  add(t, "payload", TomlValue::string(d.payload));
  add(t, "x", number_to_toml(d.x));
  add(t, "y", number_to_toml(d.y));
  add(t, "width", number_to_toml(d.width));
  add(t, "height", number_to_toml(d.height));
  add(t, "quarterTurns", TomlValue::integer(d.quarter_turns));
  add(t, "block", TomlValue::string(d.block));
  // From here on a key is written when its value differs from the default, which keeps ordinary
  // decals short. The values compared with must match the ones decal_of assumes for absent keys.
  if (!d.font.empty()) add(t, "font", TomlValue::string(d.font));
  if (d.qr_level != "L") add(t, "qrLevel", TomlValue::string(d.qr_level));
  if (d.qr_encoding != "compact") add(t, "qrEncoding", TomlValue::string(d.qr_encoding));
  if (d.text_align != document::TextAlign::Centre)
    add(t, "align", TomlValue::string(d.text_align == document::TextAlign::Left ? "left" : "right"));
  if (d.line_spacing != 1.2) add(t, "lineSpacing", number_to_toml(d.line_spacing));
  if (d.pitch != 0) add(t, "pitch", number_to_toml(d.pitch));  // a NaN pitch is written
  if (d.face == document::Face::Back) add(t, "face", TomlValue::string("back"));
  if (d.fill_finish != document::FillFinish::Inherit) add(t, "fillFinish", TomlValue::string(std::string(document::fill_finish_name(d.fill_finish))));
  write_placement_keys(t, d.placement);
  return TomlValue::table(std::move(t));
}

TomlValue mount_to_toml(const document::Mount& m) {
  TomlValue::Table t;
  add(t, "part", TomlValue::string(m.part));
  add(t, "x", number_to_toml(m.x));
  add(t, "y", number_to_toml(m.y));
  add(t, "diameter", number_to_toml(m.diameter));
  // A zero length or angle is left out and reads back as 0.
  if (m.length != 0) add(t, "length", number_to_toml(m.length));
  if (m.angle != 0) add(t, "angle", number_to_toml(m.angle));
  write_placement_keys(t, m.placement);
  return TomlValue::table(std::move(t));
}

// Writes the whole file while the caller holds the library's turn; the new
// file keeps the old one's permissions. A library the write would make
// larger than kComponentLibraryMaxBytes is refused, unless it is no larger
// than the file it replaces (a removal from a library an older version made
// too large), so every library written reads back.
Status write_library_file(const files::FilePlace& place, const files::TargetLock& turn, const TomlValue& library) {
  // The text is complete before the disk is touched, so a library that cannot be written as TOML
  // leaves the old file alone.
  auto text = definition::write_toml_document(library);
  if (!text) return fail(place.absolute + ": " + text.error().message);
  mode_t mode = 0644;
  struct stat old_file;
  const bool had_file = ::stat(place.absolute.c_str(), &old_file) == 0;
  // The mask drops the file-type bits of st_mode and keeps the permission bits, including set-id
  // and sticky.
  if (had_file) mode = old_file.st_mode & 07777;
  // A missing file counts as size 0, so the exception for libraries that are already too large
  // cannot apply to a new one.
  const auto old_size = had_file ? static_cast<std::size_t>(old_file.st_size) : std::size_t{0};
  if (text->size() > kComponentLibraryMaxBytes && text->size() > old_size) {
    return fail("the component library would take " + std::to_string(text->size()) + " bytes, more than the " +
                    std::to_string(kComponentLibraryMaxBytes) +
                    " bytes it may hold; it is left as it was: remove components you no longer use to make room",
                std::string(kLibraryFullCode));
  }
  KOLVO_TRY_STATUS(files::write_over(place, turn, *text, mode));
  const Status synced = files::sync_folder(place.folder);
  // The new content is already in place at this point. A failure here means that its survival of a
  // crash is unconfirmed, not that the old library is still there.
  if (!synced)
    return fail("the component library was written to " + place.absolute +
                ", but the system did not confirm that it reached the disk: " + synced.error().message);
  return ok();
}

Result<TomlValue> read_library(const files::FilePlace& place) {
  struct stat info;
  // Only "does not exist" means empty. After any other stat error the read goes ahead and gives
  // the answer; taking such a library for empty would let the next save replace its components.
  if (::stat(place.absolute.c_str(), &info) != 0 && errno == ENOENT) return TomlValue::table({});
  return read_toml_document(place.absolute);
}

}  // namespace

TomlValue param_value_to_toml(const document::ParamValue& value) {
  if (const double* n = value.number_if()) return number_to_toml(*n);
  if (const std::string* s = value.text_if()) return TomlValue::string(*s);
  TomlValue::Array items;
  // A value that is neither number nor text must be a list, or the dereference is invalid. Nested
  // lists become nested arrays, which read_param_value reads back the same way, and an empty list
  // becomes an empty array.
  for (const document::ParamValue& v : *value.list_if()) items.push_back(param_value_to_toml(v));
  return TomlValue::array(std::move(items));
}

void write_placement_keys(TomlValue::Table& table, const document::Placement& placement) {
  // A blank placement writes nothing and does not remove placement keys already in the table. The
  // dereference of `spot` below relies on this return for a placement without a spot.
  if (placement.is_blank()) return;
  // set_key, because a caller's table may already hold these keys. Once there is a spot all five
  // are written, zeros included.
  set_key(table, "placement", TomlValue::string(upper(document::placement_spot_name(*placement.spot))));
  set_key(table, "placementMargin", number_to_toml(placement.placement_margin));
  set_key(table, "anchor", TomlValue::string(upper(document::anchor_name(placement.anchor))));
  set_key(table, "offsetX", number_to_toml(placement.offset_x));
  set_key(table, "offsetY", number_to_toml(placement.offset_y));
}

TomlValue item_to_toml(const JobItem& item) {
  TomlValue::Table t;
  add(t, "product", TomlValue::string(std::string(item_product_id(item))));
  if (item.quantity != 1) add(t, "quantity", TomlValue::integer(item.quantity));
  if (!item.enabled) add(t, "enabled", TomlValue::boolean(false));
  TomlValue::Table params;
  for (const auto& [key, value] : item.params.values()) add(params, key, param_value_to_toml(value));
  // "params" is written even when empty, unlike decals and mounts, which appear only when there
  // are some.
  add(t, "params", TomlValue::table(std::move(params)));
  if (!item.decals.empty()) {
    TomlValue::Array decals;
    for (const document::Decal& d : item.decals) decals.push_back(decal_to_toml(d));
    add(t, "decals", TomlValue::array(std::move(decals)));
  }
  if (!item.mounts.empty()) {
    TomlValue::Array mounts;
    for (const document::Mount& m : item.mounts) mounts.push_back(mount_to_toml(m));
    add(t, "mounts", TomlValue::array(std::move(mounts)));
  }
  return TomlValue::table(std::move(t));
}

Result<TomlValue> load_component_library(std::string_view path) {
  Result<files::FilePlace> place = files::file_place(std::string(path));
  if (!place) {
    // A library in a folder that does not exist yet is empty, as a missing file is.
    struct stat info;
    // The place could not be determined; this second look separates a path that does not exist
    // from other trouble, whose error is passed on.
    if (::stat(std::string(path).c_str(), &info) != 0 && errno == ENOENT) return TomlValue::table({});
    return fail(place.error());
  }
  return read_library(*place);
}

// Writes what it is given without reading the file first, so `library` must be the whole library:
// entries missing from it are gone afterwards.
Status store_component_library(std::string_view path, const TomlValue& library) {
  KOLVO_TRY(files::FilePlace place, files::file_place(std::string(path)));
  KOLVO_TRY(files::TargetLock lock, files::TargetLock::acquire(place));
  return write_library_file(place, lock, library);
}

Status save_component(std::string_view path, std::string_view name, const TomlValue& component, bool replace) {
  KOLVO_TRY(files::FilePlace place, files::file_place(std::string(path)));
  KOLVO_TRY(files::TargetLock lock, files::TargetLock::acquire(place));
  // Read after taking the lock, which is held until the write is done. Reading earlier would let
  // another save slip in between, and its component would be lost.
  KOLVO_TRY(TomlValue library, read_library(place));
  if (!library.is_table()) library = TomlValue::table({});
  // Tested under that same lock, so another holder of it cannot take the name between this test
  // and the write.
  if (!replace && library.find(name) != nullptr) {
    return fail("a component named \u201c" + std::string(name) +
                    "\u201d is in the library already: choose another name, or replace it",
                std::string(kNameInUseCode));
  }
  set_key(library.as_table(), name, component);
  return write_library_file(place, lock, library);
}

Result<bool> remove_component(std::string_view path, std::string_view name) {
  KOLVO_TRY(files::FilePlace place, files::file_place(std::string(path)));
  KOLVO_TRY(files::TargetLock lock, files::TargetLock::acquire(place));
  KOLVO_TRY(TomlValue library, read_library(place));
  // False means there was nothing to remove. The file is then not rewritten, here or when the name
  // is not found.
  if (!library.is_table()) return false;
  TomlValue::Table& entries = library.as_table();
  const auto before = entries.size();
  std::erase_if(entries, [&](const TomlEntry& e) { return e.key == name; });
  // The change in size tells whether the name was there, since erase_if removes exactly the
  // entries with that key.
  if (entries.size() == before) return false;
  KOLVO_TRY_STATUS(write_library_file(place, lock, library));
  return true;
}

}  // namespace kolvo::design
