// Every whole design that reaches the window goes through
// `apply_design_answer`: an edit's answer, a fetch after an update event, an
// open, the design opened elsewhere. It stores the design, follows a change
// of design with a new event subscription, and brings every view up to date
// in one fixed order (kept-aside banner, warnings, stocks pane, the sheet's
// stock, editor, layout, Export pane, sheet, title), so that each step sees the
// ones before it.
//
// Beside it, the one completion of every design write (`settle_design_answer`)
// and the kept-aside removal that is such a write.
//
// Qt thread only, except the lane task. Whether an arriving design is applied
// at all (current design, no edit pending, newer revision) is its callers'
// decision (the design gate, the fetch after an event).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/client.h"
#include "client/design_view.h"
#include "ui/app/client_context.h"
#include "ui/app/design_gate.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

// The kept-aside banner: none for no item, "1 item kept aside", "{n} items
// kept aside"; and one "{product} ×{quantity}: {reason}" line per item.
std::optional<std::string> kept_aside_banner(const std::vector<client::KeptAsideItem>& items);
std::vector<std::string> kept_aside_lines(const std::vector<client::KeptAsideItem>& items);

void apply_design_answer(AppModel& model, client::DesignView design);
// A design just opened or created: applied, then counted as saved.
void apply_opened_design(AppModel& model, client::DesignView design);

// Hands the editor the design: another design than the one it held drops
// its selection, cards, awaited items and placements first; then the
// selection is found again and the placements asked for.
void refresh_editor_for_design(EditorState& editor, const PaneHooks& hooks, const client::DesignView& design);

// What a design write carries to its completion: the design it was
// registered for in the gate (none: registered as the empty id), the gate,
// the context, and the refetch that follows a refusal.
struct DesignAnswerCapture {
  std::optional<std::string> design_id;
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<const ClientAccess> access;
  std::function<void(DesignGate&)> resync;
};
// A capture for a write of `design_id`, with the model's gate, context and
// resync hook.
DesignAnswerCapture design_answer_capture(const AppModel& model, std::optional<std::string> design_id);

// The text shown for a refused write, and where it goes.
using FailureWording = std::function<std::string(const client::ClientError&)>;
using MessageTarget = std::function<void(const std::string&)>;

// The completion of every design write: its pending entry goes whatever the
// outcome; a design answer of the current design is applied unless another
// edit of it is still pending; a refusal of the current design's write is
// worded (an unknown item reads as removed meanwhile), shown and followed by
// a resync; anything for another design is dropped silently. The refusal's
// worded text goes to `target` (the status line), then its bare message to
// `editor_target` when given (the editor's message line).
void settle_design_answer(client::ClientResult<client::DesignView> answer, const DesignAnswerCapture& capture,
                          const FailureWording& wording, const MessageTarget& target,
                          const MessageTarget& editor_target = {});

// "/designs/{id}/kept-aside/{index}", the id encoded as one path segment.
std::string kept_aside_path(std::string_view design_id, std::uint32_t index);

// The removal's lane task: DELETE the entry and settle its answer on the Qt
// thread, refusals worded by `wording` into the status line; `settled`, when
// given, runs right after, in the same turn of the Qt thread.
service::Task remove_kept_aside_task(client::Client client, std::string design_id, std::uint32_t index,
                                     DesignAnswerCapture capture, FailureWording wording,
                                     std::function<void()> settled = {});

// The banner's Remove: registers the write for the current design and posts
// the removal to the writes lane; `settled` runs on the Qt thread in the turn
// that settles its answer, so nothing can see the answer applied before it
// ran. Does nothing without a current design.
void remove_kept_aside(AppModel& model, std::uint32_t index, std::function<void()> settled = {});

}  // namespace kolvo::ui
