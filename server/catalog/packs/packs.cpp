/*
 * Works out where the configuration lives, reads which packs are switched off, and writes that set
 * back. resolve_bootstrap settles the library path first, because the path of packs.toml is
 * derived from it, and then fills the shared set through read_pack_choice. Reading gives its
 * caller no error: it logs a warning and goes on with what it has. Writing goes through
 * update_pack_choice, which reads, changes and replaces the file under one lock and returns a
 * Result. The filter made here keeps the shared pointer, so it sees later changes to the set.
 */
#include "server/catalog/packs/packs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/log.h"
#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "design/yaml/loader/yaml_load.h"
#include "definition/toml_document.h"
#include "service/files/paths.h"
#include "service/files/replace_file.h"

namespace kolvo::server {

namespace {

// packs.toml and packs.yaml are a few lines; anything near this is not one.
constexpr std::size_t kMaxChoiceFileBytes = 1 << 20;

// An empty folder gives the bare name, not "/name", so a relative path stays relative; a closing
// slash is not doubled.
std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// A regular file (a link counts as what it points to); anything that cannot
// be examined counts as missing.
bool is_regular_file(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Through the one checked reader: a regular file of at most 1 MiB, opened
// so that a FIFO put in its place since the type check cannot block.
Result<std::string> read_text_file(const std::string& path) {
  // The error_code form does not throw when the working directory cannot be found; the path is
  // then used as it was given.
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec) absolute = path;
  Result<std::string> text = read_checked_file(absolute, CheckedFileKind::Text, kMaxChoiceFileBytes);
  if (!text) {
    std::string reason = text.error().message;
    // Callers put the path in their own messages, so a leading "{path}: " is cut off here, the 2
    // being the colon and the blank.
    if (reason.starts_with(absolute + ": ")) reason.erase(0, absolute.size() + 2);
    return fail(std::move(reason));
  }
  if (!unicode::is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return text;
}

// One item of the wrong type refuses the whole file: `["a", 3]` is an error, not {"a"}. A missing
// `disabled` is an empty choice, and other keys are ignored.
Result<std::set<std::string>> parse_pack_choice(std::string_view text) {
  auto root = definition::parse_toml(text);
  if (!root) {
    const definition::SourceRegion& at = root.error().region;
    // Without a known region there is no line or column to print, so the message stands alone.
    if (!at.known()) return fail(root.error().message);
    return fail("TOML parse error at line " + std::to_string(at.begin.line) + ", column " +
                std::to_string(at.begin.column) + ": " + root.error().message);
  }
  std::set<std::string> ids;
  const definition::TomlValue* disabled = root->find("disabled");
  if (!disabled) return ids;
  if (!disabled->is_array()) return fail("`disabled` must be an array of strings");
  for (const definition::TomlValue& item : disabled->as_array()) {
    if (!item.is_string()) return fail("`disabled` must be an array of strings");
    ids.insert(item.as_string());
  }
  return ids;
}

// The ids of a legacy packs.yaml: the string items of the first document's
// first `disabled` sequence; empty for every other shape.
std::set<std::string> legacy_ids(const std::vector<document::ValueTree>& documents) {
  std::set<std::string> ids;
  if (documents.empty()) return ids;
  const auto* top = std::get_if<document::ValueTree::Map>(&documents.front().value);
  if (!top) return ids;
  const document::ValueTree* disabled = top->find("disabled");
  if (!disabled) return ids;
  const auto* items = std::get_if<document::ValueTree::List>(&disabled->value);
  if (!items) return ids;
  for (const document::ValueTree& item : *items) {
    // Items that are not strings are skipped, not refused as in packs.toml: `[a, 3, b]` gives
    // {"a", "b"}.
    if (const auto* id = std::get_if<std::string>(&item.value)) ids.insert(*id);
  }
  return ids;
}

// A TOML basic string.
std::string toml_string(std::string_view text) {
  std::string out = "\"";
  // The bytes are taken as unsigned: as negative chars, those of a multi-byte UTF-8 character
  // would pass the test for control characters and be escaped one by one.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static constexpr char hex[] = "0123456789ABCDEF";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::optional<std::string> env_override(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  if (unicode::trim_white_space(value).empty()) return std::nullopt;
  return std::string(value);
}

std::string per_user_folder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(name);
    if (value && *value) return joined(value, "kolvo");
  }
  // found->pw_dir points into this buffer, so the buffer must live until joined has copied the
  // text. An entry too large for it makes the call fail, which leads to the relative "kolvo".
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return joined(found->pw_dir, "kolvo");
  }
  return "kolvo";
}

// Closing slashes go first, so "/a/lib/" gives "/a/packs.toml". Where the last component names no
// file to replace, the name is appended instead: "/a/.." gives "/a/../packs.toml".
std::string packs_path_for(const std::string& library) {
  std::string path = library;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return joined(path, "packs.toml");
  return slash == std::string::npos ? std::string("packs.toml") : path.substr(0, slash + 1) + "packs.toml";
}

std::set<std::string> read_pack_choice(const std::string& packs_path) {
  if (is_regular_file(packs_path)) {
    // The lambda gives KOLVO_TRY a scope that returns a Result, since the function itself returns
    // a plain set.
    Result<std::set<std::string>> ids = [&]() -> Result<std::set<std::string>> {
      KOLVO_TRY(std::string text, read_text_file(packs_path));
      return parse_pack_choice(text);
    }();
    if (ids) return std::move(*ids);
    log::warn(kPacksLogTarget, "Ignoring unreadable pack choice " + packs_path + ": " + ids.error().message);
    // A broken packs.toml ends the search here; the YAML file beside it is not a fallback for it.
    return {};
  }
  const std::string legacy = service::with_extension(packs_path, "yaml");
  if (!is_regular_file(legacy)) return {};
  Result<std::vector<document::ValueTree>> documents = [&]() -> Result<std::vector<document::ValueTree>> {
    KOLVO_TRY(std::string text, read_text_file(legacy));
    return design::yaml::load_yaml_documents(text, legacy);
  }();
  if (!documents) {
    log::warn(kPacksLogTarget, "Not taking in the pack choice " + legacy + ": " + documents.error().message);
    return {};
  }
  std::set<std::string> ids = legacy_ids(*documents);
  // Saved even when empty: once packs.toml exists, later starts no longer look at the YAML file.
  // After a failed save the next start takes it in again.
  Status saved = save_pack_choice(packs_path, ids);
  if (!saved) log::warn(kPacksLogTarget, saved.error().message);
  return ids;
}

Bootstrap resolve_bootstrap() {
  const std::string folder = per_user_folder();
  Bootstrap boot;
  boot.paths.library = env_override("KOLVO_LIBRARY").value_or(joined(folder, "library.toml"));
  boot.paths.config = env_override("KOLVO_CONFIG").value_or(joined(folder, "kolvo.toml"));
  boot.choice.path = packs_path_for(boot.paths.library);
  boot.choice.disabled = std::make_shared<DisabledPacks>();
  // Filled without the lock, because no other thread can hold this new object yet.
  boot.choice.disabled->ids = read_pack_choice(boot.choice.path);
  return boot;
}

std::string pack_choice_text(const std::set<std::string>& disabled) {
  std::string text = "disabled = [";
  bool first = true;
  for (const std::string& id : disabled) {
    if (!first) text += ", ";
    first = false;
    text += toml_string(id);
  }
  return text + "]\n";
}

Result<std::set<std::string>> update_pack_choice(
    const std::string& path,
    const std::function<std::set<std::string>(const std::optional<std::set<std::string>>& now)>& change) {
  const auto refused = [&](const std::string& reason) {
    return fail("could not save the pack choice to " + path + ": " + reason);
  };
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, so there is no folder to make.
  if (!folder.empty()) {
    if (Status made = service::create_folders(folder, 0755); !made) return refused(made.error().message);
  }
  Result<files::FilePlace> place = files::file_place(path);
  if (!place) return refused(place.error().message);
  // Taken before the file is read and held until after it is written; a later lock would let
  // another writer's change between the two be lost.
  Result<files::TargetLock> turn = files::TargetLock::acquire(*place);
  if (!turn) return refused(turn.error().message);
  std::optional<std::set<std::string>> now;
  struct stat info{};
  // lstat does not follow a link, so a link that points to nothing counts as present and goes to
  // the reader instead of passing for a missing file.
  if (::lstat(place->absolute.c_str(), &info) == 0) {
    // What the file holds is a person's to mend: it is never written over.
    Result<std::set<std::string>> read = [&]() -> Result<std::set<std::string>> {
      KOLVO_TRY(std::string text, read_text_file(place->absolute));
      return parse_pack_choice(text);
    }();
    if (!read) return refused("the file does not read (" + read.error().message + "), so it is left as it was");
    now = std::move(*read);
  } else if (errno != ENOENT) {
    return refused(std::strerror(errno));
  }
  std::set<std::string> disabled = change(now);
  const std::string text = pack_choice_text(disabled);
  // Held to the same bound as read_text_file, or a file could be written that the next start
  // refuses to read.
  if (text.size() > kMaxChoiceFileBytes) {
    return refused("the choice would take " + std::to_string(text.size()) + " bytes, more than the " +
                   std::to_string(kMaxChoiceFileBytes) + " a pack choice may hold; the file is left as it was");
  }
  if (Status written = files::write_over(*place, *turn, text, 0644); !written) return refused(written.error().message);
  // The new text is already in place here, so a failure means that it may not survive a crash, not
  // that the old file is back.
  if (Status synced = files::sync_folder(place->folder); !synced) {
    return refused("the system did not confirm that it reached the disk: " + synced.error().message);
  }
  return disabled;
}

Status save_pack_choice(const std::string& path, const std::set<std::string>& disabled) {
  // The set on disk is ignored but must still parse: a malformed packs.toml refuses this save too.
  Result<std::set<std::string>> saved =
      update_pack_choice(path, [&](const std::optional<std::set<std::string>>&) { return disabled; });
  if (!saved) return fail(saved.error());
  return ok();
}

bool pack_enabled(const PackChoice& choice, const product::Pack& pack) {
  // std::shared_mutex is not recursive, so a thread that holds the write lock must not call this.
  std::shared_lock guard(choice.disabled->lock);
  return !choice.disabled->ids.contains(std::string(pack.id()));
}

design::PackFilter pack_filter(PackChoice choice) {
  return [choice = std::move(choice)](const product::Pack& pack) { return pack_enabled(choice, pack); };
}

Cut::Cut(std::unique_ptr<product::Pack> inner, std::vector<std::shared_ptr<product::ProductSource>> products)
    : products_(std::move(products)), inner_(std::move(inner)) {}

// A fixed value of its own, not forwarded like id(), so that a Cut can be told from the pack it
// wraps.
product::PackTypeId Cut::type_id() const { return {0x6b6f6c766f2e7365ULL, 0x727665722e637574ULL}; }

}  // namespace kolvo::server
