// The settings file behind the three settings sections: `kolvo.toml` (or
// KOLVO_CONFIG) with one top-level table per section. Reads are cached by the
// file's modification time, so the readers that every rebuild calls cost one
// metadata query while the file is unchanged; a file edited by hand is read
// again at the next read. While the file does not exist the older YAML files
// beside it (kolvo.yaml, maker.yaml, setup.yaml) are taken in once and written
// into it. Writes replace the file (temporary file, synced, renamed, folder
// synced), so a crash leaves the old file or the new one; the new text is the
// old one changed only where the values changed.
//
// The document keeps the file's key order; tables that are not sections, and
// keys a section's schema does not know, survive every rewrite.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"
#include "server/settings/sections/sections.h"

namespace kolvo::server {

// The whole settings document: section name to its table.
using SettingsDocument = document::ValueTree::Map;

// The document, from the cache while the file's modification time is
// unchanged. Only a regular file is read (a FIFO or a device in its place
// fails at once); one past its 1 MiB (an older version's, edited by hand) is
// read up to 16 MiB with every value no setting could hold (a text past
// kSettingArtChars, a list past kSettingListItems) set aside and named for
// settings_file_set_aside, and the next write keeps the file as it was
// beside it ("{path}.set-aside") before it replaces it without them. A file
// with faults is read without
// them (see parse_toml_salvaging): each line left out is logged and kept for
// settings_file_warnings. Without a file: the legacy files taken in (and,
// when that gives anything, written as the settings file). Fails with
// "{path}: {reason}" ("not a regular file", "the file is larger than 16777216
// bytes", the system's reason), or the write's failure. The caller holds
// `store.cache_lock`.
Result<SettingsDocument> read_settings_document(SettingsStore& store);

// What of the settings file a person should be told: each line that could
// not be read, "{path}, line {n}: {what}", or the one sentence
// "{path}: {reason}; the settings in it are not read" for a file that cannot
// be read at all. Empty for a file read whole, or none. Takes the lock.
std::vector<std::string> settings_file_warnings(SettingsStore& store);

// Each value set aside from an oversize settings file, "{path}:
// {section}.{key} holds …; it is set aside …". Empty for a file within its
// size. Takes the lock.
std::vector<std::string> settings_file_set_aside(SettingsStore& store);

// Writes the document as the settings file (nulls left out at every depth)
// and caches it. An existing file is changed in place, so its comments and
// the layout of every line that does not change stay; where that cannot be
// done (a section given inline, a table value, a section removed) it is
// written whole, unless it holds lines that could not be read: then it fails
// with "{path}, line {n}: {what}; the file is changed only once that is
// mended, so that nothing in it is lost". A text past the 1 MiB the reader
// takes is refused ("{path}: the settings would take {n} bytes, more than
// the 1048576 bytes the settings file may hold; it is left as it was").
// Fails with "{path}: {reason}", leaving the old file as it was. The caller
// holds `store.cache_lock`.
Status write_settings_document(SettingsStore& store, const SettingsDocument& document);

// One section's table under the store's lock: none when the document has no
// such member, an empty table for a null, or "section {name} of {path} is not
// a table".
Result<std::optional<SettingsDocument>> read_settings_section(SettingsStore& store, std::string_view name);

// The first YAML document of a legacy file (null for a file without one);
// none for a missing file, and none with the warning "Not taking in the
// unreadable {path}: {reason}" for one that cannot be read or parsed.
std::optional<document::ValueTree> take_in_legacy_file(const std::string& path);

// The table's members, in their order, whose key the schema has and whose
// value is set: no null, no text that is blank once trimmed (a text is kept
// exactly as stored otherwise).
SettingsDocument keep_schema_values(const document::SettingsSchema& schema, const SettingsDocument& table);

// The section's values; never fails: an unreadable file logs "Ignoring the
// unreadable {label}: {reason}" and gives none.
SettingsDocument load_section(const SettingsSection& section);

// Values as a settings map: numbers as numbers, truth values as "true" and
// "false", texts as they are, lists element by element (nulls left out), and
// a table as its text.
mark_base::Settings settings_of(const SettingsDocument& values);

}  // namespace kolvo::server
