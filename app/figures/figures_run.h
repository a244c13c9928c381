// The reference figures mode ("kolvo --figures FIXTURES OUT PAGE"): the
// program's own server hosted in this process with a fresh configuration of
// its own under OUT, driven only through its HTTP API. Every fixture design
// gives its first panel's cut and marked figures, every catalogue product its
// figures at its defaults, at each size preset and at each alternative
// choice, and the reference page lists them. Sequential on the calling
// thread; the first failure ends the run, and the hosted server is always
// stopped and its configuration folder removed once it has started.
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

// Receives each console line (without its line feed) while the run goes on.
using ConsoleLine = std::function<void(const std::string&)>;

// The ".kolvo" entries of the folder itself (exact extension, not a name
// that only begins with a dot), sorted; an unreadable entry is skipped.
// None: "No .kolvo fixtures in {folder}".
Result<std::vector<std::filesystem::path>> list_fixtures(const std::string& folder);

// Each fixture exported into out/".work-{stem}" and its first panel's
// figures copied to "{stem}-cut.svg" and "{stem}-marked.svg"; one console
// line per fixture, with the sheet count when it spans two or more.
Status render_figure_sets(const client::Client& client, std::span<const std::filesystem::path> fixtures,
                          const std::filesystem::path& out, const ConsoleLine& console);

// The choice fields worth a figure per option: not in the group
// "Production" and not decided by the size presets, in form order.
std::vector<client::FormFieldSpec> varied_choice_fields(std::span<const client::FormFieldSpec> fields,
                                                        std::span<const client::SizePresetView> presets);

// The choice that picks among the size presets: the first choice field whose
// options name every preset; none when the product has no presets or no such
// field.
std::optional<std::string> preset_selector(std::span<const client::FormFieldSpec> fields,
                                           std::span<const client::SizePresetView> presets);

// A preset's figure overrides: the selector set to the preset, which makes
// the server apply the preset's own values; the values alone without a
// selector. The values cannot go with the selector: the server refuses a
// value whose field only a custom size uses.
nlohmann::ordered_json preset_overrides(const std::optional<std::string>& selector,
                                        const client::SizePresetView& preset);

// The base names of one run's catalogue figures: a name that is empty, or
// already taken by another figure, would overwrite or hide a figure, so it
// fails with a sentence naming both figures.
class FigureNames {
 public:
  Result<std::string> claim(std::string_view text, const std::string& product, const std::string& variant);

 private:
  std::map<std::string, std::string, std::less<>> owners_;  // base name → "{product} ({variant})"
};

// Every product's figures, in the order given; the entries of those that
// build at their defaults. One console line per product.
Result<std::vector<ReferenceEntry>> render_catalogue(const client::Client& client,
                                                     std::span<const client::ProductSummary> products,
                                                     const std::filesystem::path& out, const ConsoleLine& console);

// The catalogue figure files the page shows: each entry's flat figure and
// its assembled one, and each variant's that exist.
std::size_t catalogue_figure_count(std::span<const ReferenceEntry> entries);

// The whole run; the summary of two lines, or the first failure's message.
Result<std::string> run_reference_figures(const std::string& fixtures, const std::string& out,
                                          const std::string& reference_page, const ConsoleLine& console);

}  // namespace kolvo::app
