// The fuzz targets: each takes one input of bytes, runs a reader of outside
// input on it and checks what must hold whatever the input (the sanitizers
// check the rest). The fuzz executables (scripts/fuzz.sh) and the replay test
// of the saved inputs run the same bodies.
#pragma once

#include <span>
#include <string_view>

namespace kolvo::fuzz {

struct Target {
  std::string_view name;
  void (*run)(std::string_view input);
};

// toml: parse_toml, read_definition, read_definitions and load_pack over the
//   input split at NUL bytes into up to four product texts of one pack.
// expr: parse_expr and evaluation in a scope; the first line is the
//   expression, each later line "name = expression" a let value.
// line_font: parse_line_font of the input, then a text laid out in it.
// svg_attributes: the SVG writer's attribute texts (class, id, style) from the
//   input split at NUL bytes; the document must stay well-formed.
// mark_template: the placeholder scan and both passes of a mark template; the
//   input split at NUL bytes into the text, override lines "key=value" and
//   settings lines (numbers where they parse).
// qr_payload: encode_qr of the input, compact and verbatim, at L and H.
// design_file: open_design_file of the input written to a scratch file.
// raster_image: decode_darkness_grid of the input and the dots of what it
//   decodes; base64_decode of the input.
// yaml_load: load_yaml_documents of the input, then each document's text
//   forms and the conversions of the YAML design readers.
// yaml_design: read_yaml_design of the input in an empty scratch folder, with
//   a catalog of no products.
// svg_document: read_svg_shapes of the input; every vertex it gives is finite
//   and within the coordinate bound.
// nested_svg: read_nested_shapes and enclosing_cutout_ids of the input as
//   panel SVG text, relief_markers and depth_token_value of it as a class.
// component_library: load_component_library of the input written to a
//   scratch library file, then read_component_item of every item table.
// json_record: the JSON readers of bodies and answers: a free-form value
//   (its written text reads back to itself), a record of every field form
//   and a list of such records.
// intake_answer: parse_intake_answer of the input as the bytes of an answer.
// ws_frames: the WebSocket client's frame tracker over the input as a
//   server's bytes, fed whole and in chunks of 1 to 7 bytes (the first Close
//   payload must not depend on the split), the judgement of that Close, and
//   parse_ws_url of the input's first line.
// router_dispatch: the server's route table asked "METHOD target" (the
//   input up to its first blank, and the rest): every answer is one listed
//   route's, or 404 or 405 with an empty body, and 405 alone with Allow.
// cam_json: the CAM application's records (part, part state, setup, path,
//   path group, operation, group, job, tool preset, undo state, project
//   state, machine, material) and the operation and group lists from the
//   input as answer text, as a buffered value and as the value tree of an
//   event (where the input parses as one): text and tree agree on success and
//   give equal records; written waste areas read back; the tree also decoded
//   as an event frame and applied as each library event.
// cam_settings: the CAM settings patch over the input as JSON text: merged
//   into the default settings as the design answer writes them, read and
//   converted; settings that convert are in their normal form and read back
//   equal from what the answer writes of them; neither merge argument changes.
// when: eval_when and tokenize_when of the input, with names looked up to every
//   JSON kind; both give one answer for one text.
// client_answer: decode_design_answer of the input as a 2xx body: a view or
//   the "not decoded" failure alone; a view reads the same twice, in normal
//   form; the input's value (where it parses) through both event decoders.
std::span<const Target> targets();

// The target of that name, or null.
const Target* find_target(std::string_view name);

// Reports a broken invariant on stderr and aborts, so the fuzzer keeps the input.
[[noreturn]] void violated(std::string_view what);

}  // namespace kolvo::fuzz
