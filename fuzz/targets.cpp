#include "fuzz/targets.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "api_model/cam_settings_reader.h"
#include "api_model/cam_settings_writer.h"
#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "api_model/json_value_reader.h"
#include "api_model/merge_patch.h"
#include "base/unicode.h"
#include "bug_report/http_post.h"
#include "server/cam/nested/nested_shapes.h"
#include "server/cam/setup/token_readers.h"
#include "cam_client/decode/buffered.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/library/library.h"
#include "cam_client/records/job.h"
#include "cam_client/records/operation.h"
#include "cam_client/records/part.h"
#include "cam_client/records/path.h"
#include "cam_client/records/path_group.h"
#include "cam_client/records/project.h"
#include "cam_client/records/project_state.h"
#include "cam_client/subscription/subscription.h"
#include "client/design_view.h"
#include "client/subscription/design_events.h"
#include "design/component_library/component_item.h"
#include "design/component_library/component_library.h"
#include "document/value_tree_depth.h"
#include "document/value_tree_text.h"
#include "design/store/open_design.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/yaml_design.h"
#include "formats/svg_reader.h"
#include "formats/svg_writer.h"
#include "mark_base/line_font.h"
#include "mark/mark_template.h"
#include "mark/qr/qr_code.h"
#include "base/base64.h"
#include "mark/raster_art.h"
#include "product/defined_pack.h"
#include "definition/read_definition.h"
#include "definition/read_definitions.h"
#include "definition/toml_document.h"
#include "api_model/when.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval_scope.h"
#include "server/router/router.h"
#include "server/state/server_state.h"
#include "server/safety/safety.h"
#include "service/ws_frames.h"

namespace kolvo::fuzz {

void violated(std::string_view what) {
  std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

namespace {

// Messages quote excerpts: whatever the input, a message stays this small
// (a chain of 100 key or name prefixes of about 200 bytes each, and a sentence).
constexpr std::size_t kMaxMessage = 64 * 1024;

void expect_bounded(std::string_view message, std::string_view what) {
  if (message.size() > kMaxMessage) violated(std::string(what) + " is " + std::to_string(message.size()) + " bytes");
}

std::vector<std::string_view> split(std::string_view input, char separator, std::size_t most) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < most) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  parts.push_back(input);
  return parts;
}

void run_toml(std::string_view input) {
  using namespace product;
  const std::vector<std::string_view> texts = split(input, '\0', 4);
  std::vector<definition::PackText> pack_texts;
  for (std::string_view text : texts) {
    for (bool as_text : {true, false}) {
      auto parsed = definition::parse_toml(text, definition::TomlParseOptions{.datetimes_as_text = as_text});
      if (!parsed) {
        expect_bounded(definition::syntax_error_report(text, parsed.error()), "a TOML syntax report");
        continue;
      }
      auto read = definition::read_definition(parsed.value());
      if (!read) expect_bounded(definition::read_error_report(read.error()), "a reader error");
    }
    pack_texts.push_back(definition::PackText{"p" + std::to_string(pack_texts.size()) + ".toml", std::string(text)});
  }
  auto products = definition::read_definitions(pack_texts);
  if (!products) expect_bounded(products.error().message, "a pack reading error");

  std::vector<PackFile> files = {{"fuzz", "pack.toml", "title = \"Fuzz\"\n"}};
  for (const definition::PackText& text : pack_texts) files.push_back({"fuzz", text.file_name, text.text});
  auto pack = load_pack("fuzz", files);
  if (!pack) expect_bounded(pack.error().message, "a pack loading error");
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

void check_value(const definition::ExprValue& value) {
  if (value.element_count() > definition::kMaxValueElements || value.text_bytes() > definition::kMaxValueTextBytes)
    violated("a value over the size bounds was returned");
}

void run_expr(std::string_view input) {
  using namespace definition;
  const std::vector<std::string_view> lines = split(input, '\n', 10000);
  Definition definition;
  for (std::size_t at = 1; at < lines.size(); ++at) {
    const std::size_t equals = lines[at].find('=');
    if (equals == std::string_view::npos) continue;
    definition.let.insert_or_assign(std::string(trim(lines[at].substr(0, equals))),
                                    Scalar::text(std::string(lines[at].substr(equals + 1))));
  }
  ValueMap values;
  values.insert_or_assign("T", ExprValue::num(6));
  values.insert_or_assign("TOOL", ExprValue::num(3.175));
  values.insert_or_assign("lid.T", ExprValue::num(3));
  values.insert_or_assign("MAKER_URL", ExprValue::text("https://example.com/a"));
  values.insert_or_assign("HEIGHTS", ExprValue::list({ExprValue::num(40), ExprValue::num(60)}));
  definition.stock_roles.insert_or_assign("lid", StockRoleDef{});

  auto scope = EvalScope::create(definition, values);
  if (!scope) violated("the fixed settings were refused: " + scope.error().message);
  auto check = [&](const Result<ExprValue>& value) {
    if (value) {
      check_value(*value);
    } else {
      expect_bounded(value.error().message, "an evaluation error");
    }
    if (!scope->stack().empty() || scope->eval_depth() != 0) violated("the scope was left mid-resolution");
  };
  auto parsed = parse_expr(lines[0]);
  if (parsed) {
    check(eval_expr(*parsed, *scope));
  } else {
    expect_bounded(parsed.error().message, "a parse error");
  }
  // A failing name is worked out again at every request (up to the name
  // chain's bound), so asking for every name of a long chain is quadratic:
  // the first few stand for the rest.
  std::size_t asked = 0;
  for (const auto& [name, unused] : definition.let) {
    if (++asked > 8) break;
    check(scope->resolve(name));
  }
  for (const auto& [name, value] : scope->memo()) check_value(value);
}

void run_line_font(std::string_view input) {
  const mark_base::LineFont font = mark_base::parse_line_font("fuzz", 662.0, input);
  const auto groups = mark_base::stroke_text(font, "Kolvo 42 \xC3\xA9\xE2\x82\xAC", 0, 0, 10);
  (void)mark_base::line_text_width(font, "Kolvo 42", 10);
  (void)mark_base::flatten_glyph_paths(groups);
}

// The lines "key=value" of `part` as (key, value) pairs; a line without "="
// is a key with an empty value.
std::vector<std::pair<std::string, std::string>> pairs_of(std::string_view part) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string_view line : split(part, '\n', 64)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(std::string(line), std::string());
    } else {
      pairs.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
  }
  return pairs;
}

void run_mark_template(std::string_view input) {
  const std::vector<std::string_view> parts = split(input, '\0', 3);
  const std::string_view text = parts[0];
  std::size_t after_last = 0;
  for (const mark::TemplatePlaceholder& p : mark::find_template_placeholders(text)) {
    if (p.start < after_last || p.end > text.size() || p.end < p.start + 4) violated("placeholders overlap or overrun");
    if (text.substr(p.start, 2) != "{{" || text.substr(p.end - 2, 2) != "}}") violated("a placeholder without braces");
    for (char c : p.name) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == '_';
      if (!allowed) violated("a placeholder name with a character names may not hold");
    }
    after_last = p.end;
  }
  mark::TemplateOverrides overrides;
  if (parts.size() > 1) overrides = pairs_of(parts[1]);
  mark_base::Settings settings;
  if (parts.size() > 2) {
    for (auto& [key, value] : pairs_of(parts[2])) {
      double number = 0.0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec == std::errc() && end == value.data() + value.size() && !value.empty()) {
        settings.set(key, number);
      } else {
        settings.set(key, value);
      }
    }
  }
  (void)mark::render_mark_template(text, overrides, settings);
  // A text without braces has nothing to fill.
  if (text.find('{') == std::string_view::npos && mark::render_mark_template(text, {}, mark_base::Settings{}) != text) {
    violated("a text without braces changed");
  }
}

void run_qr_payload(std::string_view input) {
  for (bool verbatim : {false, true}) {
    for (mark_base::QrLevel level : {mark_base::QrLevel::L, mark_base::QrLevel::H}) {
      auto symbol = mark::encode_qr(input, verbatim, level);
      if (!symbol) {
        if (symbol.error().message != mark::kQrTooLong) violated("an encoding failure other than too long");
        continue;
      }
      if (symbol->version() < 1 || symbol->version() > 40) violated("a version outside 1 to 40");
      if (symbol->size() != 4 * symbol->version() + 17) violated("a size that does not match the version");
      if (symbol->level() < level) violated("a level below the one asked for");
      if (symbol->modules().size() != static_cast<std::size_t>(symbol->size() * symbol->size())) {
        violated("a module grid of the wrong size");
      }
    }
  }
}

// Whether `c` may stand in an XML 1.0 document.
bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The document must be UTF-8 of XML characters, and every attribute value
// free of markup: no '<', and '&' only opening one of the references written.
void check_well_formed(const std::string& document) {
  if (!unicode::is_valid_utf8(document)) violated("the document is not UTF-8");
  for (char32_t c : unicode::decode_utf8(document)) {
    if (!is_xml_char(c)) violated("the document holds a character XML cannot carry");
  }
  static constexpr std::array<std::string_view, 7> kReferences = {"&amp;", "&lt;", "&gt;", "&quot;",
                                                                  "&#9;",  "&#10;", "&#13;"};
  std::size_t at = 0;
  while ((at = document.find("=\"", at)) != std::string::npos) {
    const std::size_t close = document.find('"', at + 2);
    if (close == std::string::npos) violated("an attribute value is not closed");
    const std::string_view value(document.data() + at + 2, close - at - 2);
    if (value.find('<') != std::string_view::npos || value.find('\n') != std::string_view::npos)
      violated("an attribute value holds markup or a line break");
    for (std::size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1)) {
      bool known = false;
      for (std::string_view reference : kReferences) known = known || value.substr(amp).starts_with(reference);
      if (!known) violated("an attribute value holds a bare '&'");
    }
    at = close + 1;
  }
}

void run_svg_attributes(std::string_view input) {
  const std::vector<std::string_view> parts = split(input, '\0', 9);
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view(); };
  auto optional = [&](std::size_t i) {
    return i < parts.size() ? std::optional<std::string>(std::string(parts[i])) : std::nullopt;
  };
  formats::GroupStyle style;
  style.fill = optional(2);
  style.stroke = optional(3);
  style.stroke_dasharray = optional(4);
  style.stroke_linecap = optional(5);
  style.stroke_linejoin = optional(6);
  style.stroke_width = 0.1;
  formats::SvgWriter writer(210, 297);
  writer.begin_group(part(0), part(1), style);
  const geometry::Path square{{{0, 0}, {10, 0}, {10, 10}}, {}};
  if (!writer.path(std::span(&square, 1), true, part(7), part(8))) violated("a path with vertices failed");
  if (!writer.end_group()) violated("the open group did not close");
  auto document = writer.finish();
  if (!document) violated("the document did not finish");
  check_well_formed(*document);
  // One element per line: declaration, root, style, group, path, group end, root end.
  std::size_t lines = 0;
  for (char c : *document) lines += c == '\n';
  if (lines != 7) violated("an attribute text broke the one-element-per-line layout");
}

// The bytes as a design file: written to a scratch file and opened (sniffed,
// copied, checked, migrated in memory and read). The scratch file is the
// only file touched.
void run_design_file(std::string_view input) {
  char path[] = "/tmp/kolvo-fuzz-design-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    std::remove(path);
    return;
  }
  const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
  std::fclose(file);
  if (written) {
    static const design::Catalog catalog;
    design::store::RepairReport notes;
    auto opened = design::store::open_design_file(path, catalog, notes);
    if (!opened) expect_bounded(opened.error().message, "the open's message");
    for (const auto& note : notes) expect_bounded(note.message, "a finding's message");
  }
  std::remove(path);
}

// The input as a raster decal's image: the PNG decoder over the bytes, then
// the dots of any image it decodes in a small box; and the input read as a
// Base64 data URI body.
void run_raster_image(std::string_view input) {
  if (auto bytes = kolvo::base64_decode(input)) {
    std::size_t digits = input.size();
    while (digits > 0 && input[digits - 1] == '=') --digits;
    if (bytes->size() != digits * 6 / 8) violated("Base64 decoded to the wrong number of bytes");
  }
  auto grid = mark::decode_darkness_grid(input);
  if (!grid) {
    if (!grid.error().message.starts_with("not a PNG image: ")) violated("a decoder failure without its prefix");
    return;
  }
  if (grid->darkness.size() != static_cast<std::size_t>(grid->width) * grid->height) {
    violated("a darkness grid of the wrong size");
  }
  for (bool laser : {true, false}) {
    auto art = mark::raster_art_from_grid(*grid, 10.0, 10.0, 0.5, 0.2, laser);
    if (!art) violated("a small raster box failed");
    if (art->geometry().areas.size() > 400) violated("more dots than cells");
  }
}

std::size_t tree_depth(const document::ValueTree& tree) {
  std::size_t deepest = 0;
  if (const auto* map = std::get_if<document::ValueTree::Map>(&tree.value)) {
    for (const auto& [key, value] : *map) deepest = std::max(deepest, tree_depth(value));
  } else if (const auto* list = std::get_if<document::ValueTree::List>(&tree.value)) {
    for (const document::ValueTree& value : *list) deepest = std::max(deepest, tree_depth(value));
  }
  return deepest + 1;
}

// The input as a YAML design text: loaded, then each document through both
// text forms and every conversion the design readers make.
void run_yaml_load(std::string_view input) {
  using namespace design;
  auto documents = yaml::load_yaml_documents(input, "fuzz.yaml");
  if (!documents) {
    const std::string& message = documents.error().message;
    if (!message.starts_with("invalid YAML: fuzz.yaml: ") && !message.starts_with("invalid gzip framing: fuzz.yaml"))
      violated("a load failure without its frame: " + message.substr(0, 200));
    expect_bounded(message, "a load failure");
    return;
  }
  yaml::OpenReport report;
  std::vector<document::ValueTree> rows;
  for (const document::ValueTree& document : *documents) {
    if (tree_depth(document) > document::MAX_VALUE_TREE_DEPTH) violated("a document deeper than the tree cap");
    // The display text of an empty text is empty; the debug form never is.
    if (debug_form(document).empty()) violated("an empty debug form");
    (void)to_text(document);
    (void)yaml::to_param_value(document);
    (void)yaml::to_toml_value(document);
    (void)yaml::params_from_map(document);
    (void)yaml::map_without_nulls(&document);
    (void)yaml::text_list(&document);
    (void)yaml::read_param_map(&document, "stock", report);
    yaml::collect_item_rows(document, rows, report);
  }
  for (const document::ValueTree& row : rows) {
    if (std::optional<document::ValueTree::Map> params = yaml::params_from_map(row)) {
      for (const auto& [key, value] : *params) (void)yaml::to_param_value(value);
    }
  }
  if (report.issues.size() != report.unreadable.size()) violated("a finding without its tree, or a tree without one");
}

// The input as a YAML design in an empty scratch folder of its own, read with
// a catalog of no products: whatever it names, it is read or kept aside.
void run_yaml_design(std::string_view input) {
  char folder[] = "/tmp/kolvo-fuzz-yaml-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  const std::string path = std::string(folder) + "/design.kolvo.yaml";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
    std::fclose(file);
    if (written) {
      static const design::Catalog catalog;
      design::yaml::OpenReport report;
      auto design = design::yaml::read_yaml_design(path, catalog, design::store::IncludeChain{}, report);
      if (!design) expect_bounded(design.error().message, "the reading's message");
      for (const auto& issue : report.issues) expect_bounded(issue.message, "a finding's message");
      for (const auto& tree : report.unreadable) {
        if (tree_depth(tree) > document::MAX_VALUE_TREE_DEPTH + 2) violated("a tree kept aside too deep to store");
      }
      if (design && design->items.size() > design::yaml::kMaxDesignItems) violated("more items than the cap");
    }
  }
  std::remove(path.c_str());
  ::rmdir(folder);
}

// The input as a whole SVG document: the reader either fails with a sentence
// or gives shapes whose every vertex is finite and within its 100,000 mm bound.
void run_svg_document(std::string_view input) {
  auto shapes = formats::read_svg_shapes(input);
  if (!shapes) {
    expect_bounded(shapes.error().message, "the reading's message");
    return;
  }
  if (!(shapes->width_mm >= 0) || !(shapes->height_mm >= 0)) violated("a negative or NaN page size");
  for (const formats::SvgShape& shape : shapes->shapes) {
    for (const geometry::Point& p : shape.path.vertices) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 100000 || std::abs(p.y) > 100000) {
        violated("a vertex outside the coordinate bound");
      }
    }
  }
}

// The input as panel SVG text: every cut shape it reads has at least three
// vertices inside its bounds, a slug flag only with the inside flag and an id
// found in the input; the enclosing cutouts are slugs; the input as a class
// gives relief markers of the three class kinds only, no more than it has
// "reliefcam@" words, and a depth word gives a number that is not negative.
void run_nested_svg(std::string_view input) {
  const std::vector<server::NestedShape> shapes = server::read_nested_shapes(input);
  for (const server::NestedShape& shape : shapes) {
    if (shape.vertices.size() < 3) violated("a shape of fewer than three vertices");
    if (shape.treated_slug && !shape.inside) violated("a slug that is no inside contour");
    if (input.find("id=\"" + shape.id + "\"") == std::string_view::npos) violated("an id not in the input");
    for (const geometry::Point& p : shape.vertices) {
      if (!(p.x >= shape.min_x && p.x <= shape.max_x && p.y >= shape.min_y && p.y <= shape.max_y))
        violated("a vertex outside its shape's bounds");
    }
  }
  for (const std::string& id : server::enclosing_cutout_ids(shapes)) {
    if (std::none_of(shapes.begin(), shapes.end(),
                     [&](const server::NestedShape& s) { return s.treated_slug && s.id == id; }))
      violated("an enclosing cutout that is no slug");
  }
  std::size_t words = 0;
  for (std::size_t at = input.find("reliefcam@"); at != std::string_view::npos; at = input.find("reliefcam@", at + 1))
    ++words;
  const std::vector<server::ReliefMarker> markers = server::relief_markers(input);
  if (markers.size() > words) violated("more relief markers than words");
  for (const server::ReliefMarker& marker : markers) {
    if (marker.kind != server::ReliefKind::Corner && marker.kind != server::ReliefKind::LongWall &&
        marker.kind != server::ReliefKind::ShortWall)
      violated("a relief kind no class word gives");
  }
  if (const std::optional<double> depth = server::depth_token_value(input); depth && !(*depth >= 0))
    violated("a negative or NaN depth");
}

// The input as the component library file in a scratch folder of its own:
// the library reads or fails with a sentence, and every component's item
// tables read (against a catalog of no products) or fail with one.
void run_component_library(std::string_view input) {
  char folder[] = "/tmp/kolvo-fuzz-library-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  const std::string path = std::string(folder) + "/library.toml";
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
    std::fclose(file);
    if (written) {
      static const design::Catalog catalog;
      auto library = design::load_component_library(path);
      if (!library) {
        expect_bounded(library.error().message, "the reading's message");
      } else if (library->is_table()) {
        for (const auto& entry : library->as_table()) {
          std::vector<const definition::TomlValue*> tables{&entry.value};
          if (entry.value.is_table()) {
            if (const definition::TomlValue* items = entry.value.find("items"); items != nullptr && items->is_array()) {
              tables.clear();
              for (const definition::TomlValue& item : items->as_array()) tables.push_back(&item);
            }
          }
          for (const definition::TomlValue* table : tables) {
            if (!table->is_table()) continue;
            auto item = design::read_component_item(*table, folder, catalog);
            if (!item) expect_bounded(item.error().message, "an item's message");
          }
        }
      }
    }
  }
  std::remove(path.c_str());
  ::rmdir(folder);
}

// The upload's answer reader: a status and a body no longer than the input,
// or one of its failures, always an `Intake` error.
void run_intake_answer(std::string_view input) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  auto answer = bug_report::parse_intake_answer(std::span(bytes, input.size()));
  if (answer) {
    if (answer->body.size() > input.size()) violated("an answer body longer than the answer");
  } else if (answer.error().kind != bug_report::ReportError::Kind::Intake) {
    violated("an answer failure that is not an Intake error");
  }
}

void run_ws_frames(std::string_view input) {
  // The bytes after a handshake answer, as the server sends them.
  const std::string stream = "HTTP/1.1 101 Switching Protocols\r\n\r\n" + std::string(input);
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  service::FrameTracker whole;
  whole.feed(bytes, stream.size());
  for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
    service::FrameTracker parts;
    for (std::size_t at = 0; at < stream.size(); at += chunk) parts.feed(bytes + at, std::min(chunk, stream.size() - at));
    if (parts.close_payload() != whole.close_payload() || parts.at_boundary() != whole.at_boundary())
      violated("the frame tracker depends on how the bytes are split");
  }
  if (const auto& payload = whole.close_payload()) {
    if (payload->size() > 125) violated("a Close payload longer than a control frame holds");
    service::CloseReport report = service::judge_close_payload(*payload);
    if (report.protocol_violation) {
      if (report.code != service::kProtocolError || report.reason != service::kProtocolViolation)
        violated("a refused Close not reported as 1002 \"Protocol violation\"");
    } else if (report.code != 1005 && !service::accepted_close_code(report.code)) {
      violated("a Close code outside the accepted ranges passed");
    } else if (!unicode::is_valid_utf8(report.reason)) {
      violated("a Close reason that is not UTF-8 passed");
    }
  }
  const std::string_view first_line = input.substr(0, input.find('\n'));
  if (auto url = service::parse_ws_url(first_line)) {
    if (url->host.empty() || url->target.empty() || url->target.front() != '/') violated("a URL without host or path");
    unsigned port = 0;
    auto [end, error] = std::from_chars(url->port.data(), url->port.data() + url->port.size(), port);
    if (error != std::errc() || end != url->port.data() + url->port.size() || port == 0 || port > 65535)
      violated("a URL port outside 1-65535");
  }
}

// A record with every form of field the answer and body readers use.
struct FuzzRecord {
  std::int32_t count = 0;
  double size = 0.0;
  bool on = false;
  std::string name;
  std::optional<std::uint64_t> serial;
  std::vector<std::uint32_t> ids;
  std::vector<std::pair<std::string, std::string>> labels;
  std::vector<std::int64_t> nested_counts;
};

struct FuzzInner {
  std::int64_t count = 0;
};

// The input as a JSON text, read three ways: as a free-form value, whose
// compact text must read back to the same text; as a record of every field
// form; as a list of records. Each either reads or fails with a sentence no
// longer than the input allows.
void run_json_record(std::string_view input) {
  using namespace api_model;
  auto bounded = [&](const Error& error) {
    if (error.message.size() > input.size() + 256) violated("a JSON reading's message outgrows its input");
  };
  if (auto value = read_json_value_text(input)) {
    auto text = json_value_text(*value);
    if (!text) violated("a value read from JSON does not write: " + text.error().message);
    auto again = read_json_value_text(*text);
    if (!again) violated("the written text of a value does not read back: " + again.error().message);
    auto twice = json_value_text(*again);
    if (!twice || *twice != *text) violated("a value's written text changes when read back and written again");
  } else {
    bounded(value.error());
  }

  static const JsonRecordSpec<FuzzInner> inner{"FuzzInner", {json_field("count", FieldNeed::Required, &FuzzInner::count, read_i64)}};
  static const JsonRecordSpec<FuzzRecord> record{
      "FuzzRecord",
      {
          json_field("count", FieldNeed::Required, &FuzzRecord::count, read_i32),
          json_field("size", FieldNeed::Defaulted, &FuzzRecord::size, read_f64),
          json_field("on", FieldNeed::Defaulted, &FuzzRecord::on, read_boolean),
          json_field("name", FieldNeed::Defaulted, &FuzzRecord::name, read_text),
          json_field("serial", FieldNeed::Optional, &FuzzRecord::serial, optional_form(read_u64)),
          json_field("ids", FieldNeed::Defaulted, &FuzzRecord::ids, list_form(read_u32)),
          json_field("labels", FieldNeed::Defaulted, &FuzzRecord::labels, entries_form(read_text)),
          JsonFieldSpec<FuzzRecord>{"inner", FieldNeed::Defaulted,
                                    [](JsonReader& in, FuzzRecord& r) -> Status {
                                      KOLVO_TRY(auto list, list_form(record_form(inner))(in));
                                      for (const FuzzInner& each : list) r.nested_counts.push_back(each.count);
                                      return ok();
                                    }},
      }};
  if (auto read = read_json_record_text(record, input); !read) bounded(read.error());
  if (auto list = read_json_text(input, list_form(record_form(record))); !list) bounded(list.error());
}

// The server's parts as `kolvo --server` builds them, over a private folder
// made once per process (the built handlers reach the design registry).
const server::ServerParts& fuzz_server_parts() {
  static const server::ServerParts parts = [] {
    char folder[] = "/tmp/kolvo-fuzz-router-XXXXXX";
    if (::mkdtemp(folder) == nullptr) violated("cannot make the router's folder");
    const std::string root(folder);
    const server::ConfigPaths paths{root + "/library.toml", root + "/kolvo.toml"};
    Result<server::ServerParts> built = server::build_server_parts(
        paths, server::PackChoice{root + "/packs.toml", std::make_shared<server::DisabledPacks>()}, std::nullopt);
    if (!built) violated("the server's parts did not build: " + built.error().message);
    return std::move(*built);
  }();
  return parts;
}

void run_router_dispatch(std::string_view input) {
  static const server::RouteTable table = server::build_router(fuzz_server_parts());
  static const auto index = table.index();
  const std::size_t space = input.find(' ');
  service::Request request;
  request.method = std::string(input.substr(0, space));
  request.path = space == std::string_view::npos ? "/" : std::string(input.substr(space + 1));
  request.headers = {{"Host", "127.0.0.1:8788"}};
  request.peer = service::SocketAddress::v4({127, 0, 0, 1}, 1);
  (void)server::safety_refusal(request, *index);
  const server::RouteInfo* route = index->find(request.method, request.path);
  const service::Response answer = table.router().handle(request);
  // The router's own 404 and 405 are empty; a handler's 404 (no such design)
  // carries its error body and comes from a listed route.
  const bool router_answer = answer.status == 405 || (answer.status == 404 && answer.body.empty());
  if (router_answer) {
    if (route) violated("a listed route answered the router's 404 or 405");
    if ((answer.status == 405) != (answer.header("Allow") != nullptr)) violated("a 405 without Allow, or Allow on another");
    if (!answer.body.empty()) violated("a 404 or 405 with a body");
  } else if (!route) {
    violated("a request that no listed route takes was answered " + std::to_string(answer.status));
  }
}
// The CAM application's records from the input as answer text and as the
// value tree an event carries (the text parsed by the project's own reader):
// where the tree parses, both readings succeed or fail together and give
// equal records; the buffered reading of the same text runs too. A part
// state's reading, written pieces read back, and every message stays within
// what the input allows.
template <class R, class ReadText, class ReadTree, class ReadBuffered>
void cam_sources_agree(std::string_view input, const nlohmann::ordered_json* tree, std::string_view name,
                       ReadText read_text, ReadTree read_tree, ReadBuffered read_buffered_value) {
  auto bounded = [&](const Error& error) {
    if (error.message.size() > input.size() + 512) violated(std::string(name) + ": a message outgrows its input");
  };
  Result<R> text = read_text(input);
  if (!text) bounded(text.error());
  api_model::JsonReader in = cam_client::cam_text_reader(input);
  if (Result<cam_client::BufferedValue> buffered = cam_client::read_buffered(in)) {
    Result<R> from_buffered = read_buffered_value(*buffered);
    if (!from_buffered) bounded(from_buffered.error());
  } else {
    bounded(buffered.error());
  }
  if (!tree) return;
  Result<R> value = read_tree(*tree);
  if (!value) bounded(value.error());
  if (text.has_value() != value.has_value()) violated(std::string(name) + ": text and value tree disagree");
  if (text && !(*text == *value)) violated(std::string(name) + ": text and value tree give different records");
}

void run_cam_json(std::string_view input) {
  using namespace cam_client;
  Result<nlohmann::ordered_json> parsed = api_model::read_json_value_text(input);
  const nlohmann::ordered_json* tree = parsed ? &*parsed : nullptr;
  auto record = [&](const auto& spec, std::string_view name) {
    using R = typename std::remove_cvref_t<decltype(spec)>::Record;
    cam_sources_agree<R>(
        input, tree, name, [&](std::string_view text) { return decode_cam_text(spec, text); },
        [&](const nlohmann::ordered_json& v) { return read_cam_value(spec, v); },
        [&](BufferedValue& v) { return read_cam_buffered(spec, v); });
  };
  record(part_spec(), "PartDto");
  record(project_spec(), "ProjectDto");
  record(path_spec(), "PathDto");
  record(path_group_spec(), "PathGroupDto");
  record(operation_spec(), "OperationDto");
  record(group_spec(), "GroupDto");
  record(job_spec(), "JobDto");
  record(tool_preset_spec(), "ToolPresetDto");
  record(undo_state_spec(), "UndoStateDto");
  record(machine_spec(), "MachineDto");
  record(material_spec(), "MaterialDto");
  if (tree) {
    // An event frame as the subscription's router decodes it, and a library
    // event applied to an empty library.
    (void)decode_event_frame(*tree);
    (void)pong_text(*tree);
    LibrarySnapshot library;
    for (const char* kind : {"machine", "tool", "material", "tool_preset"})
      for (const char* action : {"changed", "deleted"}) (void)apply_library_event(kind, action, *tree, library);
  }
  // The lists of a project state's answer.
  for (auto read_list : {+[](api_model::JsonReader& in) { return read_operation_list(in).has_value(); },
                         +[](api_model::JsonReader& in) { return read_group_list(in).has_value(); }}) {
    api_model::JsonReader in = cam_text_reader(input);
    (void)read_list(in);
  }
  cam_sources_agree<PartStateDto>(
      input, tree, "PartStateDto", [](std::string_view text) { return decode_part_state(text); },
      [](const nlohmann::ordered_json& v) { return read_part_state_payload(v); },
      [](BufferedValue& v) { return read_flattened_buffered(part_state_spec(), v); });
  cam_sources_agree<ProjectStateDto>(
      input, tree, "ProjectStateDto",
      [](std::string_view text) -> Result<ProjectStateDto> {
        KOLVO_TRY(std::optional<ProjectStateDto> state, read_project_state_text(text));
        if (!state) return fail("an empty body");
        return std::move(*state);
      },
      [](const nlohmann::ordered_json& v) { return read_project_state_payload(v); },
      [](BufferedValue& v) { return read_flattened_buffered(project_state_spec(), v); });
  // Whatever setup reads writes its waste areas so that they read back equal.
  if (Result<ProjectDto> project = decode_cam_text(project_spec(), input)) {
    for (const WasteAreaDto& area : project->waste_areas) {
      Result<std::string> written = waste_area_text(area);
      if (!written) continue;  // a path id that is not valid UTF-8 is refused, not written
      Result<WasteAreaDto> back = decode_cam_text(waste_area_spec(), *written);
      if (!back || !(*back == area)) violated("a written waste area does not read back equal");
    }
  }
}

// The input as a CAM settings patch over the default settings.
void run_cam_settings(std::string_view input) {
  using namespace api_model;
  Result<nlohmann::ordered_json> patch = read_json_value_text(input);
  if (!patch) return;
  const nlohmann::ordered_json current = api_model::cam_settings_to_value(default_cam_settings());
  const nlohmann::ordered_json current_copy = current, patch_copy = *patch;
  const nlohmann::ordered_json merged = apply_merge_patch(&current, *patch);
  if (current != current_copy || *patch != patch_copy) violated("a merge patch changed its arguments");
  Result<RawCamSettings> raw = read_cam_settings(merged);
  if (!raw) return;
  Result<CamSettings> cam = CamSettings::from_raw(*raw);
  if (!cam) return;
  if (!(normalize_cam_settings(*cam) == *cam)) violated("converted CAM settings are not in their normal form");
  Result<RawCamSettings> again = read_cam_settings(api_model::cam_settings_to_value(*cam));
  if (!again) violated("written CAM settings do not read: " + again.error().message);
  Result<CamSettings> back = CamSettings::from_raw(*again);
  if (!back || !(*back == *cam)) violated("written CAM settings read back different");
}

// An `x-when` condition: eval_when of the input with names that look up to
// values of every JSON kind; the tokens, where there are any, read the same
// twice, and the evaluation gives the same answer twice (it keeps no state).
void run_when(std::string_view input) {
  const api_model::WhenLookup lookup = [](std::string_view name) -> std::optional<nlohmann::ordered_json> {
    switch (name.size() % 6) {
      case 0: return std::nullopt;
      case 1: return nlohmann::ordered_json(static_cast<double>(name.size()));
      case 2: return nlohmann::ordered_json(std::string(name));
      case 3: return nlohmann::ordered_json(name.size() % 2 == 0);
      case 4: return nlohmann::ordered_json::array({1, "a"});
      default: return nlohmann::ordered_json(nullptr);
    }
  };
  const std::optional<std::vector<api_model::WhenToken>> tokens = api_model::tokenize_when(input);
  if (tokens != api_model::tokenize_when(input)) violated("the tokens of one text differ");
  if (api_model::eval_when(input, lookup) != api_model::eval_when(input, lookup))
    violated("one condition evaluated two ways");
}

// The input as the body of a 2xx design answer: either a DesignView, or the
// one "not decoded" failure; a view read is the same read twice, its CAM
// settings are in their normal form and its decals in their default form.
// Where the input parses as one value, it is also handed to both event
// decoders, which give an event or none.
void run_client_answer(std::string_view input) {
  const std::string path = "/designs/fuzz";
  const client::Answer answer{200, std::string(input), {}};
  client::ClientResult<client::DesignView> view = client::decode_design_answer(path, answer);
  if (!view) {
    const client::ClientError& error = view.error();
    if (error.code != "transport" || error.status != 0 ||
        !error.message.starts_with("answer to /designs/fuzz (HTTP 200) not decoded: "))
      violated("a design answer failed otherwise than as not decoded: " + error.text());
  } else {
    client::ClientResult<client::DesignView> again = client::decode_design_answer(path, answer);
    if (!again || !(*again == *view)) violated("one design answer read two ways");
    if (!(api_model::normalize_cam_settings(view->cam) == view->cam)) violated("read CAM settings not in normal form");
    if (!view->stock.is_object()) violated("the stock map is not an object");
    for (const client::DesignItemView& item : view->items) {
      if (!item.params.is_object()) violated("item parameters are not an object");
      for (const client::Decal& decal : item.decals)
        if (!(api_model::normalize_decal(decal) == decal)) violated("a read decal is not in its default form");
    }
  }
  Result<nlohmann::ordered_json> value = api_model::read_json_value_text(input);
  if (!value) return;
  (void)client::decode_design_event(*value);
  (void)client::decode_global_event(*value);
}

constexpr Target kTargets[] = {
    {"toml", run_toml},
    {"expr", run_expr},
    {"line_font", run_line_font},
    {"svg_attributes", run_svg_attributes},
    {"mark_template", run_mark_template},
    {"qr_payload", run_qr_payload},
    {"design_file", run_design_file},
    {"raster_image", run_raster_image},
    {"yaml_load", run_yaml_load},
    {"yaml_design", run_yaml_design},
    {"svg_document", run_svg_document},
    {"nested_svg", run_nested_svg},
    {"component_library", run_component_library},
    {"json_record", run_json_record},
    {"intake_answer", run_intake_answer},
    {"ws_frames", run_ws_frames},
    {"router_dispatch", run_router_dispatch},
    {"cam_json", run_cam_json},
    {"cam_settings", run_cam_settings},
    {"when", run_when},
    {"client_answer", run_client_answer},
};

}  // namespace

std::span<const Target> targets() { return kTargets; }

const Target* find_target(std::string_view name) {
  for (const Target& target : kTargets) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

}  // namespace kolvo::fuzz
