/*
 * Drives one run from a fixtures folder to a finished reference page. It lists the fixtures,
 * starts a server on a configuration folder of its own, exports each fixture through a scratch
 * folder, then draws the products with their variants and writes the page from the collected
 * entries. Claimed file names keep catalogue figures from overwriting one another, and the bytes
 * already drawn for a product decide whether a variant is new. Failures travel upward as values,
 * so one that happens while the server is in use still passes the code that stops it.
 */
#include "app/figures/figures_run.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "app/embed/embedded_server.h"
#include "app/export_mode/export_mode.h"
#include "app/figures/figure_svg.h"
#include "app/figures/product_figure.h"
#include "base/log.h"
#include "base/unicode.h"
#include "server/state/server_state.h"

namespace kolvo::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kConfigFolder = ".figures-server";
constexpr std::string_view kWorkPrefix = ".work-";
constexpr std::string_view kProductionGroup = "Production";
constexpr std::string_view kFiguresLog = "kolvo::figures";

std::string text_of(const fs::path& path) { return unicode::lossy_utf8(path.string()); }

Unexpected<Error> file_failure(std::string_view what, const fs::path& path, const std::error_code& error) {
  return fail(std::string(what) + " " + text_of(path) + ": " + error.message());
}

Status make_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return file_failure("cannot create the folder", folder, error);
  return ok();
}

// A missing path is fine, and a failed removal is not reported: clean-up must not replace the
// run's own result.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// A figure's bytes, or none when it was not written or cannot be read.
std::optional<std::string> figure_bytes(const fs::path& out, const std::optional<std::string>& name) {
  // No file and an unreadable file give the same answer, which same_as then compares like any
  // other value.
  if (!name) return std::nullopt;
  std::ifstream in(out / *name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The figures already drawn for one product, so that a variant that draws
// exactly what an earlier one drew is left out rather than shown twice
// under another caption.
struct DrawnFigures {
  struct Drawn {
    std::string caption;
    std::optional<std::string> flat, assembled;
  };
  std::vector<Drawn> drawn;

  // Compares bytes, not names. Two absent figures count as equal, so variants without an assembled
  // view can still match on the flat one. The pointer aims into `drawn` and may go stale at the
  // next push_back.
  const Drawn* same_as(const std::optional<std::string>& flat, const std::optional<std::string>& assembled) const {
    for (const Drawn& d : drawn)
      if (d.flat == flat && d.assembled == assembled) return &d;
    return nullptr;
  }
};

// Adds the variant to the entry unless it does not build (its reason goes to
// the log) or repeats an earlier figure of the product (its files go again).
void take_variant(ReferenceEntry& entry, DrawnFigures& drawn, const fs::path& out, std::string caption,
                  const FigureFiles& files) {
  // Needed for refused variants too: a product with nothing placed has no flat figure but may have
  // an assembled one on disk.
  const auto drop_files = [&] {
    for (const auto& name : {files.flat, files.assembled})
      if (name) remove_quietly(out / *name);
  };
  if (!files.flat) {
    log::warn(kFiguresLog, entry.id + " (" + caption + ") is left off the reference page: it does not build" +
                               (files.refusal.empty() ? std::string() : ": " + files.refusal));
    drop_files();
    return;
  }
  // The bytes are read back from the files just written, so the comparison sees what the page
  // would show.
  std::optional<std::string> flat = figure_bytes(out, files.flat), assembled = figure_bytes(out, files.assembled);
  if (const DrawnFigures::Drawn* same = drawn.same_as(flat, assembled)) {
    log::info(kFiguresLog, entry.id + " (" + caption + ") draws the same figures as " + same->caption +
                               "; they are drawn once");
    drop_files();
    return;
  }
  // The caption is copied here and moved only in the next line; swapping the two would store a
  // moved-from caption.
  drawn.drawn.push_back({caption, std::move(flat), std::move(assembled)});
  entry.variants.push_back(VariantFigure{std::move(caption), files.flat, files.assembled});
}



// Panel folders are the bundle's entries holding a regular "instructions.txt"
// (links followed).
Result<std::size_t> count_sheets(const fs::path& bundle) {
  std::error_code error;
  fs::directory_iterator entries(bundle, error);
  if (error) return file_failure("cannot list", bundle, error);
  std::size_t sheets = 0;
  for (const fs::directory_entry& entry : entries) {
    std::error_code ignored;
    // An error counts as no sheet: a plain file in the bundle has no "instructions.txt" below it.
    if (fs::is_regular_file(entry.path() / "instructions.txt", ignored)) ++sheets;
  }
  return sheets;
}

// Steps 3 to 7 of one fixture inside its scratch folder `work`.
Status render_figure_set(const client::Client& client, const fs::path& fixture, const std::string& stem,
                         const fs::path& work, const fs::path& out, const ConsoleLine& console) {
  const fs::path copy = work / fixture.filename();
  std::error_code error;
  fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing, error);
  if (error) return file_failure("cannot copy the fixture", fixture, error);
  const fs::path bundle = work / "bundle";
  // The copy is loaded, so the fixture itself stays untouched.
  client::ClientResult<std::vector<std::string>> exported =
      export_design_files(client, ExportArgs{copy.string(), bundle.string(), false});
  if (!exported) return fail(exported.error().message);
  // A panel file the export did not write is passed over here, so a fixture can end with one
  // figure or none and still succeed.
  KOLVO_TRY_STATUS(copy_figure_svg((bundle / "panel-1" / "panel-1-cut.svg").string(), (out / (stem + "-cut.svg")).string()));
  KOLVO_TRY_STATUS(
      copy_figure_svg((bundle / "panel-1" / "panel-1-combined.svg").string(), (out / (stem + "-marked.svg")).string()));
  KOLVO_TRY(std::size_t sheets, count_sheets(bundle));
  std::string line = "  " + stem;
  // Only panel-1 is copied, so a design on two or more sheets is shown in part, and the line says
  // so.
  if (sheets >= 2) line += "  WARNING: spans " + std::to_string(sheets) + " sheets";
  console(line);
  return ok();
}

std::size_t present(const std::optional<std::string>& file) { return file ? 1 : 0; }

}  // namespace

Result<std::vector<fs::path>> list_fixtures(const std::string& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return file_failure("cannot read the fixtures folder", folder, error);
  std::vector<fs::path> fixtures;
  // The increment that takes an error code reports trouble in `error` instead of throwing, as ++
  // would.
  for (auto at = fs::begin(entries); at != fs::end(entries); at.increment(error)) {
    if (error) break;
    const fs::path& path = at->path();
    // path::extension() is empty for ".kolvo" itself: a leading dot starts no extension.
    if (path.filename().extension() == ".kolvo") fixtures.push_back(path);
  }
  // Directory order is unspecified; sorting makes the order of figures and console lines
  // repeatable.
  std::ranges::sort(fixtures);
  if (fixtures.empty()) return fail("No .kolvo fixtures in " + folder);
  return fixtures;
}

Status render_figure_sets(const client::Client& client, std::span<const fs::path> fixtures, const fs::path& out,
                          const ConsoleLine& console) {
  for (const fs::path& fixture : fixtures) {
    const std::string stem = text_of(fixture.stem());
    const fs::path work = out / (std::string(kWorkPrefix) + stem);
    // A scratch folder left by an interrupted run goes first.
    remove_quietly(work);
    KOLVO_TRY_STATUS(make_folders(work));
    // The status is held rather than returned at once, so the scratch folder goes on failure as
    // well.
    Status done = render_figure_set(client, fixture, stem, work, out, console);
    remove_quietly(work);
    KOLVO_TRY_STATUS(std::move(done));
  }
  return ok();
}

std::vector<client::FormFieldSpec> varied_choice_fields(std::span<const client::FormFieldSpec> fields,
                                                        std::span<const client::SizePresetView> presets) {
  std::vector<client::FormFieldSpec> varied;
  for (const client::FormFieldSpec& field : fields) {
    if (!std::holds_alternative<client::ChoiceKind>(field.kind)) continue;
    if (field.group == kProductionGroup) continue;
    if (client::preset_driven_field(presets, field)) continue;
    varied.push_back(field);
  }
  return varied;
}

std::optional<std::string> preset_selector(std::span<const client::FormFieldSpec> fields,
                                           std::span<const client::SizePresetView> presets) {
  // all_of is true for an empty list, so without this the first choice field would be taken as the
  // selector.
  if (presets.empty()) return std::nullopt;
  for (const client::FormFieldSpec& field : fields) {
    const auto* choice = std::get_if<client::ChoiceKind>(&field.kind);
    if (choice == nullptr) continue;
    // With presets "s" and "l", a field offering "s", "m" and "l" qualifies and one offering only
    // "s" does not.
    const bool offers_every_preset = std::ranges::all_of(presets, [&](const client::SizePresetView& preset) {
      return std::ranges::find(choice->options, preset.id, &client::ChoiceOption::value) != choice->options.end();
    });
    if (offers_every_preset) return field.key;
  }
  return std::nullopt;
}

nlohmann::ordered_json preset_overrides(const std::optional<std::string>& selector,
                                        const client::SizePresetView& preset) {
  if (!selector) return preset.params;
  // A selector "size" and a preset "l" give {"size": "l"}.
  return nlohmann::ordered_json{{*selector, preset.id}};
}

Result<std::string> FigureNames::claim(std::string_view text, const std::string& product, const std::string& variant) {
  // Names are compared as slugs: product "box" with preset "large" and a product "box-large" at
  // its defaults both claim "box-large", and the second fails.
  std::string base = figure_slug(text);
  const std::string owner = product + " (" + variant + ")";
  if (base.empty()) return fail("the figures of " + owner + " have no file name: \"" + std::string(text) + "\" has no letter or digit");
  // try_emplace leaves an existing entry alone, so on a clash `at` still holds the first owner for
  // the message.
  auto [at, fresh] = owners_.try_emplace(base, owner);
  if (!fresh) {
    return fail("the figures of " + at->second + " and of " + owner + " would share the file name \"" + base +
                "\"; one would overwrite the other");
  }
  return base;
}

// A refusal at the defaults skips only that product, and a refused variant only that variant. A
// name clash or any failed call ends the whole catalogue and discards the entries collected so
// far.
Result<std::vector<ReferenceEntry>> render_catalogue(const client::Client& client,
                                                     std::span<const client::ProductSummary> products,
                                                     const fs::path& out, const ConsoleLine& console) {
  const std::string folder = out.string();
  // One register for the whole catalogue, because all its figures share one folder.
  FigureNames names;
  std::vector<ReferenceEntry> entries;
  for (const client::ProductSummary& product : products) {
    // Claimed before drawing, so a clash fails before the earlier file is overwritten.
    KOLVO_TRY(std::string base, names.claim(product.id, product.id, "defaults"));
    KOLVO_TRY(FigureFiles defaults, render_product_figure(client, folder, product.id, base, nlohmann::ordered_json::object()));
    // Without a flat figure there is nothing to head the entry, so the presets and choices are not
    // tried.
    if (!defaults.flat) {
      console("  " + product.id + "  WARNING: does not build at its defaults");
      if (!defaults.refusal.empty()) log::warn(kFiguresLog, product.id + " does not build at its defaults: " + defaults.refusal);
      continue;
    }
    ReferenceEntry entry{product.id,  product.title, product.category,   product.category_label,
                         product.description, *defaults.flat, {}, defaults.assembled};
    DrawnFigures drawn;
    // The defaults come first in the list, so a variant that changes nothing visible is dropped as
    // a repeat of them.
    drawn.drawn.push_back({"its defaults", figure_bytes(out, defaults.flat), figure_bytes(out, defaults.assembled)});
    KOLVO_TRY(std::string schema, [&]() -> Result<std::string> {
      client::ClientResult<std::string> text = client::product_text(client, product.id);
      if (!text) return fail(text.error().message);
      return std::move(*text);
    }());
    Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(schema);
    if (!fields) return fail("invalid JSON Schema: " + fields.error().message);
    const std::optional<std::string> selector = preset_selector(*fields, product.size_presets);
    // Presets go before single choices, so when both draw the same figures the preset's caption is
    // the one kept.
    for (const client::SizePresetView& preset : product.size_presets) {
      KOLVO_TRY(std::string preset_base,
                names.claim(product.id + "-" + preset.id, product.id, "size preset " + preset.id));
      KOLVO_TRY(FigureFiles files, render_product_figure(client, folder, product.id, preset_base,
                                                         preset_overrides(selector, preset)));
      take_variant(entry, drawn, out, preset.label, files);
    }
    // One field at a time differs from the defaults: three fields with 2, 3 and 4 options,
    // defaults among them, give 1 + 2 + 3 = 6 variants to draw, not 24 combinations.
    for (const client::FormFieldSpec& field : varied_choice_fields(*fields, product.size_presets)) {
      const auto& choice = std::get<client::ChoiceKind>(field.kind);
      for (const client::ChoiceOption& option : choice.options) {
        // The default option is what the defaults figure already shows.
        if (option.value == choice.default_value) continue;
        KOLVO_TRY(std::string option_base, names.claim(product.id + "-" + field.key + "-" + option.value, product.id,
                                                       field.key + " = " + option.value));
        const nlohmann::ordered_json overrides{{field.key, option.value}};
        KOLVO_TRY(FigureFiles files, render_product_figure(client, folder, product.id, option_base, overrides));
        take_variant(entry, drawn, out, field.label + " = " + option.label, files);
      }
    }
    console("  " + product.id + "  " + std::to_string(entry.variants.size()) + " variant(s)");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::size_t catalogue_figure_count(std::span<const ReferenceEntry> entries) {
  std::size_t count = 0;
  for (const ReferenceEntry& entry : entries) {
    // The 1 is the default flat figure, which every entry has. An entry with an assembled view and
    // one flat-only variant counts 1 + 1 + 1 = 3.
    count += 1 + present(entry.assembled);
    for (const VariantFigure& variant : entry.variants) count += present(variant.flat) + present(variant.assembled);
  }
  return count;
}

namespace {

Result<std::string> write_page(const client::Client& client, const fs::path& page_path,
                               std::span<const ReferenceEntry> entries) {
  // A bare file name has an empty parent, so there is no folder to make.
  if (const fs::path parent = page_path.parent_path(); !parent.empty()) KOLVO_TRY_STATUS(make_folders(parent));
  client::ClientResult<std::vector<client::CategoryView>> shelves = client::categories(client);
  if (!shelves) return fail(shelves.error().message);
  KOLVO_TRY_STATUS(write_figure_file(page_path.string(), write_reference_page(*shelves, entries)));
  return std::string();
}

// Everything the hosted server is needed for: figure sets, catalogue, page.
Result<std::string> render_all(const client::Client& client, std::span<const fs::path> fixtures, const fs::path& out,
                               const fs::path& page_path, const ConsoleLine& console) {
  // Each step returns on failure, so the page is written only once the figure sets and the
  // catalogue are through.
  KOLVO_TRY_STATUS(render_figure_sets(client, fixtures, out, console));
  client::ClientResult<std::vector<client::ProductSummary>> products = client::products(client);
  if (!products) return fail(products.error().message);
  KOLVO_TRY(std::vector<ReferenceEntry> entries, render_catalogue(client, *products, out, console));
  KOLVO_TRY(std::string ignored, write_page(client, page_path, entries));
  (void)ignored;
  return "Rendered " + std::to_string(fixtures.size()) + " figure set(s) to " + text_of(out) + "\nRendered " +
         std::to_string(catalogue_figure_count(entries)) + " catalogue figure(s); wrote " + text_of(page_path);
}

}  // namespace

Result<std::string> run_reference_figures(const std::string& fixtures_folder, const std::string& out_folder,
                                          const std::string& reference_page, const ConsoleLine& console) {
  // Listed first, so a wrong folder fails before anything is created or started.
  KOLVO_TRY(std::vector<fs::path> fixtures, list_fixtures(fixtures_folder));
  const fs::path out(out_folder);
  KOLVO_TRY_STATUS(make_folders(out));
  const fs::path config = out / kConfigFolder;
  // A fresh configuration: no library or settings file yet, every pack
  // enabled and no pack choice file to save to.
  server::ConfigPaths paths{(config / "library.toml").string(), (config / "kolvo.toml").string()};
  server::PackChoice choice{std::string(), std::make_shared<server::DisabledPacks>()};
  Result<server::ServerParts> state = server::build_server_parts(paths, std::move(choice), std::nullopt);
  if (!state) return fail(state.error().message);
  client::ClientResult<EmbeddedServer> hosted = EmbeddedServer::start(*state, std::nullopt);
  if (!hosted) return fail(hosted.error().message);
  // Held, not passed on with KOLVO_TRY: a failure here must still reach the stop and the clean-up
  // below.
  Result<std::string> summary = render_all(hosted->client(), fixtures, out, fs::path(reference_page), console);
  // Stopped before its configuration folder is deleted, so it is not left running without its
  // files.
  hosted->stop();
  remove_quietly(config);
  return summary;
}

}  // namespace kolvo::app
