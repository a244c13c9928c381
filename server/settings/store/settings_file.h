// The settings file behind the three settings sections: `kolvo.toml` (or
// KOLVO_CONFIG), one top-level table per section. Reads are cached by
// modification time, so the readers every rebuild calls cost one metadata
// query while the file is unchanged; a hand edit is read at the next read.
// While the file does not exist the legacy YAML files beside it (kolvo.yaml,
// maker.yaml, setup.yaml) are taken in once and written into it. Writes
// replace the file (temporary, synced, renamed, folder synced), so a crash
// leaves the old file or the new; the new text differs only where values did.
//
// Key order, tables that are not sections, and keys a section's schema does
// not know survive every rewrite.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_replace.h"
#include "base/result.h"
#include "document/design_document.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"
#include "server/settings/sections/sections.h"

namespace kolvo::server {

// Section name to its table.
using SettingsDocument = document::ValueTree::Map;

// The settings file's turn, held from a read of the file to the write made
// from it: two servers on one home folder (and two threads of one) then take
// turns, so neither writes over a change the other made since its read. It
// is the whole-file writes' own turn, which every Kolvo process takes; the
// file's folder is made first when missing.
class SettingsFileTurn {
 public:
  // Fails with "{path}: {reason}" (the lock's sentence when another write
  // held it too long).
  static Result<SettingsFileTurn> take(const SettingsStore& store);
  const files::FilePlace& place() const { return place_; }
  const files::TargetLock& lock() const { return lock_; }

 private:
  SettingsFileTurn(files::FilePlace place, files::TargetLock lock) : place_(std::move(place)), lock_(std::move(lock)) {}
  files::FilePlace place_;
  files::TargetLock lock_;
};

// The caller holds `store.cache_lock`. Cached while the file is the same
// one (device, inode, size and modification time); with `turn` held, read
// afresh whatever the cache holds. Only a regular file is read (a FIFO or device fails at once).
// One past 1 MiB (an older version's, hand-edited) is read up to 16 MiB with
// every value no setting could hold (text past kSettingArtChars, list past
// kSettingListItems) set aside and named for settings_file_set_aside; the
// next write keeps the file as it was at "{path}.set-aside" before replacing
// it. A file with faults is read without them (parse_toml_salvaging): each
// line left out is logged and kept for settings_file_warnings. Without a
// file: the legacy files taken in (and, if that gives anything, written).
// Fails with "{path}: {reason}" ("not a regular file",
// "the file is larger than 16777216 bytes", the system's reason), or the write's failure.
Result<SettingsDocument> read_settings_document(SettingsStore& store, const SettingsFileTurn* turn = nullptr);

// The caller holds `store.cache_lock`: the lines the last read or write of
// the file could not read, "{path}, line {n}: {what}".
std::vector<std::string> unread_settings_lines(const SettingsStore& store);

// Each line that could not be read, "{path}, line {n}: {what}", or the one
// sentence "{path}: {reason}; the settings in it are not read" for a file not
// read at all. Empty for a file read whole, or none. Takes the lock.
std::vector<std::string> settings_file_warnings(SettingsStore& store);

// "{path}: {section}.{key} holds …; it is set aside …" per value set aside
// from an oversize file; empty otherwise. Takes the lock.
std::vector<std::string> settings_file_set_aside(SettingsStore& store);

// The caller holds `store.cache_lock`. Nulls are left out at every depth. An
// existing file is changed in place, keeping its comments and every unchanged
// line's layout; where that cannot be done (an inline section, a table value,
// a section removed) it is written whole, unless it holds unreadable lines:
// then "{path}, line {n}: {what}; the file is changed only once that is mended, so that nothing in it is lost".
// A text past the reader's 1 MiB is refused
// ("{path}: the settings would take {n} bytes, more than the 1048576 bytes the settings file may hold; it is left as it was").
// Fails with "{path}: {reason}", the old file left as it was. With `turn`
// held, written under it (the caller read the file under it too).
Status write_settings_document(SettingsStore& store, const SettingsDocument& document,
                               const SettingsFileTurn* turn = nullptr);

// Under the store's lock: none when the document has no such member, an empty
// table for a null, or "section {name} of {path} is not a table".
Result<std::optional<SettingsDocument>> read_settings_section(SettingsStore& store, std::string_view name);

// Null for a file without a YAML document; none for a missing file, and none
// with the warning "Not taking in the unreadable {path}: {reason}" for one
// that cannot be read or parsed.
std::optional<document::ValueTree> take_in_legacy_file(const std::string& path);

// In order, the members whose key the schema has and whose value is set: no
// null, no text blank once trimmed (texts are otherwise kept as stored).
SettingsDocument keep_schema_values(const document::SettingsSchema& schema, const SettingsDocument& table);

// Never fails: an unreadable file logs "Ignoring the unreadable {label}: {reason}"
// and gives none.
SettingsDocument load_section(const SettingsSection& section);

// Numbers as numbers, truth values as "true" and "false", texts as they are,
// lists element by element (nulls left out), a table as its text.
mark_base::Settings settings_of(const SettingsDocument& values);

}  // namespace kolvo::server
