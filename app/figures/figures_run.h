// The reference figures mode ("kolvo --figures FIXTURES OUT PAGE"): a hosted
// server with a fresh configuration under OUT, driven only through its HTTP
// API, draws each fixture's first panel and each product at its defaults,
// size presets and alternative choices, listed on the reference page.
// Sequential on the calling thread; the first failure ends the run, and a
// started server is always stopped and its configuration folder removed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/figures/reference_page.h"
#include "base/result.h"
#include "client/calls_catalog.h"
#include "client/client.h"
#include "client/forms/form_schema.h"

namespace kolvo::app {

// Each line without its line feed, while the run goes on.
using ConsoleLine = std::function<void(const std::string&)>;

// Not recursive, exact extension, sorted; an unreadable entry is skipped.
// None: "No .kolvo fixtures in {folder}".
Result<std::vector<std::filesystem::path>> list_fixtures(const std::string& folder);

// Each fixture exported into out/".work-{stem}" and its first panel's
// figures copied to "{stem}-cut.svg" and "{stem}-marked.svg"; one console
// line per fixture, with the sheet count when it spans two or more.
Status render_figure_sets(const client::Client& client, std::span<const std::filesystem::path> fixtures,
                          const std::filesystem::path& out, const ConsoleLine& console);

// Not in the group "Production" and not decided by the size presets.
std::vector<client::FormFieldSpec> varied_choice_fields(std::span<const client::FormFieldSpec> fields,
                                                        std::span<const client::SizePresetView> presets);

// The first choice field whose options name every preset.
std::optional<std::string> preset_selector(std::span<const client::FormFieldSpec> fields,
                                           std::span<const client::SizePresetView> presets);

// The selector set to the preset (the server applies its values), or the
// values alone without a selector; never both, as the server refuses a value
// whose field only a custom size uses.
nlohmann::ordered_json preset_overrides(const std::optional<std::string>& selector,
                                        const client::SizePresetView& preset);

// A name empty or already taken would overwrite or hide a figure, so it
// fails with a sentence naming both figures.
class FigureNames {
 public:
  Result<std::string> claim(std::string_view text, const std::string& product, const std::string& variant);

 private:
  std::map<std::string, std::string, std::less<>> owners_;  // base name → "{product} ({variant})"
};

// Entries for those that build at their defaults; one console line per product.
Result<std::vector<ReferenceEntry>> render_catalogue(const client::Client& client,
                                                     std::span<const client::ProductSummary> products,
                                                     const std::filesystem::path& out, const ConsoleLine& console);

// Each entry's flat and assembled figure, and each existing variant's.
std::size_t catalogue_figure_count(std::span<const ReferenceEntry> entries);

// A two-line summary, or the first failure's message.
Result<std::string> run_reference_figures(const std::string& fixtures, const std::string& out,
                                          const std::string& reference_page, const ConsoleLine& console);

}  // namespace kolvo::app
