/*
 * Reads facts back out of a panel's setup sheet and words the notes that an operator follows at
 * the machine. The reading half finds the sheet by name among the panel's files and searches its
 * lines for the back-face sentence, the pin positions and the trim amount, with a fixed sentence
 * or no value when they are absent. The writing half turns such values and the steps' flags into
 * notes for pinned boards. Those notes depend on order, because the machines already zeroed and
 * the face that is up carry over from one step to the next.
 */
#include "server/export/text/setup_notes.h"

// Has to stand before the include: it makes the plain pcre2 names mean the 8-bit functions, which
// take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cassert>
#include <memory>

#include "base/unicode.h"

namespace kolvo::server {
namespace {

// A pattern compiled once for the life of the program and matched with match
// data of its own per call, so threads may share it. The patterns are ours and
// fixed, so a failure to compile one is a bug.
class Pattern {
 public:
  explicit Pattern(std::string_view source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The pattern's own UTF-8 is not checked here, so a source must be valid UTF-8.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_NO_UTF_CHECK,
                          &error, &offset, nullptr);
    // Where assertions are compiled out, the code pointer stays null and first_match then finds
    // nothing.
    assert(code_ != nullptr && "a fixed pattern of the setup notes does not compile");
  }
  // The object owns the compiled code and frees it; a copy would free it a second time.
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  ~Pattern() { pcre2_code_free(code_); }

  // The capture groups 1..n of the first match in `text`, or none. A text
  // that is not valid UTF-8 never matches.
  std::optional<std::vector<std::string>> first_match(std::string_view text, std::uint32_t groups) const {
    // The text is checked here because the match below is told to skip that check, and PCRE2's
    // behaviour on invalid UTF-8 is then undefined.
    if (code_ == nullptr || !unicode::is_valid_utf8(text)) return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    if (!data) return std::nullopt;
    const int found = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, PCRE2_NO_UTF_CHECK,
                                  data.get(), nullptr);
    // The result is one more than the highest group that matched, so two groups need at least 3.
    // No match and errors are negative and end here too.
    if (found <= static_cast<int>(groups)) return std::nullopt;
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(data.get());
    std::vector<std::string> out;
    for (std::uint32_t g = 1; g <= groups; ++g) {
      // A group that took no part in the match has no offsets, and the whole result is dropped
      // rather than given with a hole.
      if (at[2 * g] == PCRE2_UNSET) return std::nullopt;
      // Offsets come in pairs, with pair 0 for the whole match, so group 1 lies between at[2] and
      // at[3]. The text is copied, so the result outlives the match data.
      out.emplace_back(text.substr(at[2 * g], at[2 * g + 1] - at[2 * g]));
    }
    return out;
  }

 private:
  pcre2_code* code_ = nullptr;
};

// Compiled on the first call; the language makes that initialisation safe between threads. "X 40
// and 560.5" gives "40" and "560.5", while a second X before the second number would not match.
const Pattern& pin_holes_pattern() {
  static const Pattern pattern(R"(X ([0-9]+(?:\.[0-9]+)?) and ([0-9]+(?:\.[0-9]+)?))");
  return pattern;
}

const Pattern& trim_pattern() {
  static const Pattern pattern(R"(trim the reference corner square, ([0-9]+(?:\.[0-9]+)?) mm off each edge)");
  return pattern;
}

constexpr std::string_view kEngraveBackNote =
    "After engraving the front, turn the board over, butt it into the same datum corner and engrave this back face; "
    "turn it back before cutting.";
constexpr std::string_view kVeneerBackNote =
    "After the front's veneer scoring, turn the board over, butt it into the same datum corner and score this back "
    "face; turn it back before cutting.";
constexpr std::string_view kRingCheck =
    "The laser marks a ring round each pin hole first, then stops: check each ring sits evenly round its hole. If one "
    "does not, the board is not down on its dowels: press it down onto both and restart this program. Never zero the "
    "laser again on this face. If the rings are still off, the laser's zero was lost: turn the board front up, zero "
    "the laser on the reference corner as at the first step, and run the board's laser programs again from the first.";
// Pins the text's length in bytes, so any edit that changes it must change this number as well.
static_assert(kRingCheck.size() == 448);

// Unlike the readme's splitter this keeps carriage returns, so callers trim a line or search
// inside it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool begins_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The rest of a sheet line with its first character upper-cased in full (one
// character may become several); an empty rest gives the engraving sentence.
std::string capitalised(std::string_view rest) {
  if (rest.empty()) return std::string(kEngraveBackNote);
  std::size_t first = 1;
  const auto lead = static_cast<unsigned char>(rest[0]);
  // The lead byte tells how long the first UTF-8 character is: 0xC3 starts one of 2 bytes. The min
  // below keeps a character cut short from reaching past the end.
  if (lead >= 0xF0) first = 4;
  else if (lead >= 0xE0) first = 3;
  else if (lead >= 0xC0) first = 2;
  first = std::min(first, rest.size());
  return unicode::to_upper(rest.substr(0, first)) + std::string(rest.substr(first));
}

bool has_file(const PanelFileMap& files, std::string_view name) {
  return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.first == name; });
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// The name must match exactly, as in "panel-2-setup.txt". The view must not outlive the map, and a
// missing sheet reads as an empty text.
std::string_view panel_setup_text(const PanelFileMap& files, std::string_view panel) {
  const std::string name = std::string(panel) + "-setup.txt";
  for (const auto& [file, text] : files)
    if (file == name) return text;
  return {};
}

// The sheet names a file on one line and describes it on the next, so lines are read in pairs and
// the last line is never taken as a name.
std::string back_turn_note(const PanelFileMap& files, std::string_view panel) {
  const std::string back = std::string(panel) + "-back.svg";
  const std::string veneer_back = std::string(panel) + "-veneer-back.svg";
  const std::vector<std::string_view> lines = lines_of(panel_setup_text(files, panel));
  // Held back until the whole sheet is read, because an engraved back found later takes precedence
  // and returns at once.
  std::optional<std::string> veneer;
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const std::string_view name = unicode::trim_white_space(lines[k]);
    const std::string_view next = unicode::trim_white_space(lines[k + 1]);
    // The 5 is the length of "back:", as the 12 further down is that of "veneer back:". "back:
    // turn it over" becomes "Turn it over".
    if (name == back && begins_with(next, "back:")) return capitalised(unicode::trim_white_space(next.substr(5)));
    if (name == veneer_back && begins_with(next, "veneer back:"))
      veneer = capitalised(unicode::trim_white_space(next.substr(12)));
  }
  if (veneer) return *veneer;
  // Without a sentence in the sheet the choice rests on the files alone: an engraved back sheet
  // gives the engraving note, anything else the veneer note.
  return std::string(has_file(files, back) ? kEngraveBackNote : kVeneerBackNote);
}

std::optional<std::string> pinned_pin_positions(const PanelFileMap& files, std::string_view panel) {
  // The colon after the name keeps "panel-2" from matching a line about "panel-20".
  const std::string start = std::string(panel) + ": pinned";
  for (const std::string_view line : lines_of(panel_setup_text(files, panel))) {
    if (!begins_with(unicode::trim_white_space(line), start)) continue;
    // "X 40 and 560" is returned as "X 40 and X 560". A pinned line without positions does not end
    // the search.
    if (auto groups = pin_holes_pattern().first_match(line, 2)) return "X " + (*groups)[0] + " and X " + (*groups)[1];
  }
  return std::nullopt;
}

// Both the file's name and the trimming phrase must be on the same line. The amount stays text, so
// it is printed with the digits the sheet used.
std::optional<std::string> pins_trim_amount(const PanelFileMap& files, std::string_view panel) {
  const std::string pins = std::string(panel) + "-pins.svg";
  for (const std::string_view line : lines_of(panel_setup_text(files, panel))) {
    if (line.find(pins) == std::string_view::npos) continue;
    if (auto groups = trim_pattern().first_match(line, 1)) return (*groups)[0];
  }
  return std::nullopt;
}

// Holes and trim are cut in one zero while the board is still clamped, and only the second
// paragraph lifts it onto the dowels. Without known positions the note describes the spoilboard
// holes by their distance instead.
std::string pins_step_note(const std::optional<std::string>& pin_positions, bool laser_job,
                           const std::optional<std::string>& trim) {
  std::string note = "On the ";
  note += laser_job ? "laser" : "router";
  note += ": load the board front up anywhere on the bed and clamp it. ";
  note += laser_job ? "Zero the laser" : "Touch off X/Y";
  note += " on the reference corner, bottom-left with the front up";
  note += laser_job ? ", and Z on its top" : ", and Z on the spoilboard";
  note += ", then cut the pin holes through it";
  if (trim) note += ", then trim the reference corner square, " + *trim + " mm off each edge, in the same zero";
  note += ".\n\nThen lift the board, put dowels in ";
  note += pin_positions ? "the spoilboard holes at " + *pin_positions
                        : std::string("the two spoilboard holes as far apart as the pin holes");
  note += ", seat the board front up on them through its pin holes, clamp it and pull the dowels. From here on the "
          "board only turns end for end on the dowels; ";
  note += trim ? "its edges are never a reference but the trimmed corner" : "its edges are never a reference";
  note += ".";
  return note;
}

// Each sentence ends in a blank so that more text can follow; the caller trims the last one. Any
// machine other than "laser" is worded as the router.
void zeroing_text(std::span<const std::string> machines, const std::optional<std::string>& trim, std::string& out) {
  const std::string corner = trim ? "the trimmed reference corner, bottom-left with the front up"
                                  : "the reference corner, bottom-left with the front up";
  // The trimmed corner lies inside the old one by the trimmed amount, so setting X and Y to that
  // amount, say 5, puts the zero back where the pin holes were cut from.
  const std::string set = trim ? ", then set X and Y to " + *trim : std::string();
  for (const std::string& machine : machines) {
    if (machine == "laser") {
      out += "On the laser, the board front up on the dowels: zero the laser on " + corner + set + ". ";
    } else {
      out += "On the router, the board front up on the dowels: touch off X/Y on " + corner + set +
             ", and Z on the spoilboard. ";
    }
  }
}

// Gives one note per step in the same order. The steps must come in run order, and the board is
// taken to start front up.
std::vector<std::string> pinned_step_notes(std::span<const StepFlags> steps, bool laser_job, bool router_job,
                                           const std::optional<std::string>& trim) {
  std::vector<std::string> zeroed;
  bool back_up = false;
  std::vector<std::string> notes;
  notes.reserve(steps.size());
  const std::string engrave_machine = router_job ? "router" : "laser";
  for (const StepFlags& step : steps) {
    std::vector<std::string> machines;
    // A laser job does everything on the laser, cutting included. Otherwise cutting is the
    // router's and veneer scoring the laser's, and a step that also engraves names the router
    // second when the job has one.
    if (laser_job) {
      machines = {"laser"};
    } else if (step.kind == StepKind::Cut) {
      machines = {"router"};
    } else if (step.veneer) {
      machines = {"laser"};
      if (step.engraves && engrave_machine != "laser") machines.push_back(engrave_machine);
    } else {
      machines = {engrave_machine};
    }
    // The machines this step uses for the first time; only these are zeroed, and they are
    // remembered for all later steps.
    std::vector<std::string> fresh;
    for (const std::string& machine : machines) {
      if (!contains(zeroed, machine)) {
        fresh.push_back(machine);
        zeroed.push_back(machine);
      }
    }
    const bool is_back = step.kind == StepKind::Back;
    std::string text;
    const auto turn = [&] {
      // Nothing is said when the right face is already up, so two back steps in a row ask for one
      // turn.
      if (is_back == back_up) return;
      text += std::string("Turn the board end for end (about its short axis) onto the dowels, ") +
              (is_back ? "back up" : "front up") + ", clamp it and pull the dowels. ";
      back_up = is_back;
    };
    // Zeroing is worded for a board that is front up, so a back step zeroes before it turns and a
    // front step turns before it zeroes. For a router doing a back step and then a cut: zero, turn
    // back up; then turn front up and keep the zero.
    if (is_back) {
      zeroing_text(fresh, trim, text);
      turn();
    } else {
      turn();
      zeroing_text(fresh, trim, text);
    }
    for (const std::string& machine : machines) {
      // A front step that has just zeroed a machine needs no reminder, but a back step does, since
      // the board was turned after the zeroing.
      if (!is_back && contains(fresh, machine)) continue;
      text += "On the " + machine + ": keep the " + machine + "'s zero; do not zero it again. ";
    }
    if (machines.size() == 2) text += "Score the veneer on the laser first, then engrave on the router. ";
    // Comes last because this text has no blank after it. Cutting steps and jobs with a router do
    // not get it.
    if (step.kind != StepKind::Cut && !router_job) text += kRingCheck;
    notes.emplace_back(unicode::trim_white_space(text));
  }
  return notes;
}

}  // namespace kolvo::server
