/*
 * Assembles what the server needs before it serves. load_app_state resolves paths and pack choice,
 * and build_server_parts then takes in an old library file, builds the settings sections, ties the
 * event hub and the registry together, and fills the catalog. Settings sections, pack loading and
 * pack registration can end the start with an error, while a failed library intake or a repeated
 * wiring is just logged. The order matters: the sections and the pack choice are used by readers
 * and filter before they are moved into the result.
 */
#include "server/state/server_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "base/path_components.h"
#include "server/settings/store/settings_file.h"
#include "product/defined_pack.h"
#include "definition/toml_document.h"
#include "service/files/paths.h"
#include "service/files/replace_file.h"
#include "server/events/frames/frames.h"
#include "server/state/pack_tables.h"

namespace kolvo::server {

namespace {

// Component libraries are small; the intake refuses anything near this.
constexpr std::size_t kMaxLibraryBytes = 16u << 20;

// The path's names without the "." ones, so "a//b/./c" and "a/b/c" compare
// equal; ".." stays a name, nothing is resolved.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts = path_components(path);
  std::erase(parts, ".");
  return parts;
}

bool same_path(const std::string& a, const std::string& b) {
  // The leading slash is compared apart from the names, so "/a/b" and "a/b" stay different paths.
  return (a.starts_with('/') == b.starts_with('/')) && components(a) == components(b);
}

Result<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::string text;
  char buffer[8192];
  // A short last chunk makes read fail although it delivered bytes, so gcount decides whether to
  // go on. A file of 9000 bytes gives 8192, then 808 with a failed read, then 0, which ends the
  // loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so an oversized file is given up at most one buffer past the limit
    // instead of being loaded whole.
    if (text.size() > kMaxLibraryBytes) return fail("the file is larger than 16 MiB");
  }
  // Reaching the end of the file also sets the fail state; bad() singles out a real read error.
  if (in.bad()) return fail("the file could not be read");
  return text;
}

std::string_view file_stem(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A dot at the start of the name does not begin an extension, so ".kolvo" stays whole, while
  // "kolvo-dev.exe" gives "kolvo-dev".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// The section's current values from the settings file (none, with a logged
// warning, when the file cannot be read).
SectionValuesReader section_reader(SettingsSection section) {
  // The closure owns its copy of the section and loads the file anew on each call, so an edit to
  // the settings shows up without a restart.
  return [section = std::move(section)]() -> Result<mark_base::Settings> { return settings_of(load_section(section)); };
}

// The packs of PACK_FILES in order of first appearance, drafts left out.
Result<std::vector<std::unique_ptr<product::Pack>>> load_packs(bool development) {
  std::vector<std::unique_ptr<product::Pack>> packs;
  for (const std::string& id : product::pack_folders()) {
    auto loaded = product::load_pack(id);
    if (!loaded) return fail(loaded.error().message);
    if (loaded->draft()) continue;
    auto pack = std::make_unique<product::DefinedPack>(std::move(*loaded));
    // A development build takes the pack whole, products outside RELEASED_PRODUCTS included.
    if (development) {
      packs.push_back(std::move(pack));
      continue;
    }
    std::vector<std::shared_ptr<product::ProductSource>> released;
    for (auto& source : pack->products()) {
      const auto made = source->product();
      if (std::find(RELEASED_PRODUCTS.begin(), RELEASED_PRODUCTS.end(), made->id()) != RELEASED_PRODUCTS.end()) {
        released.push_back(std::move(source));
      }
    }
    // The pack travels along with its remaining sources. One left with no released product is
    // dropped, so a release lists no empty pack.
    if (!released.empty()) packs.push_back(std::make_unique<Cut>(std::move(pack), std::move(released)));
  }
  return packs;
}

}  // namespace

bool is_development_build(const std::optional<std::string>& program_path) {
  return program_path && file_stem(*program_path) == "kolvo-dev";
}

void take_in_component_library(const std::string& library) {
  struct stat info{};
  // Whatever already stands at the library path, even a folder, ends the intake, so existing data
  // is not overwritten.
  if (::stat(library.c_str(), &info) == 0) return;
  const std::string legacy = service::with_extension(library, "yaml");
  // For a library named "lib.yaml" the swapped extension gives the same path back, so there is no
  // second file to take in.
  if (same_path(legacy, library)) return;
  if (::stat(legacy.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return;
  const auto warn = [&](const std::string& reason) {
    log::warn(kFilesLogTarget, "Not taking in the component library " + legacy + ": " + reason);
  };
  Result<std::string> text = read_whole(legacy);
  if (!text) return warn(text.error().message);
  // The parse is just a check: the raw text is what gets written, which keeps its comments and
  // layout.
  auto parsed = definition::parse_toml(*text);
  if (!parsed) return warn("not TOML: " + parsed.error().message);
  Status written = service::replace_file(library, *text);
  if (!written) warn(written.error().message);
}

Result<ServerParts> build_server_parts(const ConfigPaths& paths, PackChoice choice,
                                       const std::optional<std::string>& program_path) {
  take_in_component_library(paths.library);

  // One store is shared by the three sections, so they refer to the same settings file.
  std::shared_ptr<SettingsStore> files = settings_store(paths.config);
  KOLVO_TRY(SettingsSections sections, build_sections(files));

  auto hub = std::make_shared<EventHub>();
  auto registry = std::make_shared<DesignRegistry>(
      hub, SectionReaders{section_reader(sections.maker), section_reader(sections.setup),
                          section_reader(sections.machine)});
  if (!hub->attach_registry(std::weak_ptr<const OpenDesignQuery>(registry))) {
    log::warn(kEventsLogTarget, "the event streams are already attached");
  }
  // Once the hub is gone the count is 0, and close_step then takes the session out at once instead
  // of leaving the close pending.
  const bool wired = registry->set_followers([weak = std::weak_ptr<EventHub>(hub)](std::string_view id) -> std::size_t {
    const auto live = weak.lock();
    return live ? live->follower_count(id) : 0;
  });
  if (!wired) log::warn("kolvo_server::design::registry", "the design registry's followers are already wired");

  KOLVO_TRY(auto packs, load_packs(is_development_build(program_path)));
  auto catalog = std::make_shared<design::Catalog>();
  catalog->pack_index = design::parse_pack_index(PACK_INDEX);
  KOLVO_TRY(auto registered, catalog->register_packs(std::move(packs)));
  (void)registered;
  catalog->filter = std::make_shared<const design::PackFilter>(pack_filter(choice));

  auto cam = std::make_shared<QuorvaneGateway>();
  cam->url = quorvane_url_from_environment();

  // The values follow the field order of ServerParts. The moves come last because section_reader
  // and pack_filter above still needed the sections and the choice.
  return ServerParts{
      std::move(sections.maker),
      std::move(sections.setup),
      std::move(sections.machine),
      paths.library,
      CatalogState{std::move(choice), std::move(catalog)},
      std::move(registry),
      std::move(hub),
      std::move(cam),
      kBodyLimit,
  };
}

Result<ServerParts> load_app_state(const std::optional<std::string>& program_path) {
  Bootstrap boot = resolve_bootstrap();
  return build_server_parts(boot.paths, std::move(boot.choice), program_path);
}

}  // namespace kolvo::server
