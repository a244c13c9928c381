// Every whole design reaching the window (an edit's answer, a fetch after an
// event, an open) goes through `apply_design_answer`: it stores the design,
// resubscribes on a change of design, and updates the views in one fixed
// order (kept-aside banner, warnings, stocks pane, the sheet's stock, editor,
// layout, Export pane, sheet, title), each step seeing the ones before it.
// Also the completion of every design write and the kept-aside removal.
//
// Qt thread only, except the lane task. Whether a design is applied at all
// (current design, no edit pending, newer revision) is the callers' choice.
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

// None for no item, "1 item kept aside", "{n} items kept aside"; and one
// "{product} ×{quantity}: {reason}" line per item.
std::optional<std::string> kept_aside_banner(const std::vector<client::KeptAsideItem>& items);
std::vector<std::string> kept_aside_lines(const std::vector<client::KeptAsideItem>& items);

void apply_design_answer(AppModel& model, client::DesignView design);
// Applied, then counted as saved.
void apply_opened_design(AppModel& model, client::DesignView design);

// Another design than the one held drops selection, cards, awaited items and
// placements first; then the selection is found again, placements asked for.
void refresh_editor_for_design(EditorState& editor, const PaneHooks& hooks, const client::DesignView& design);

// `design_id` none: registered in the gate as the empty id. `resync` is the
// refetch after a refusal.
struct DesignAnswerCapture {
  std::optional<std::string> design_id;
  std::shared_ptr<DesignGate> gate;
  std::shared_ptr<const ClientAccess> access;
  std::function<void(DesignGate&)> resync;
};
DesignAnswerCapture design_answer_capture(const AppModel& model, std::optional<std::string> design_id);

using FailureWording = std::function<std::string(const client::ClientError&)>;
using MessageTarget = std::function<void(const std::string&)>;

// Every design write's completion: its pending entry goes in any case; an
// answer for the current design is applied unless another edit is pending; a
// refusal is worded, shown in `target` (the status line), its bare message in
// `editor_target` (the editor's line), then resynced; anything for another
// design is dropped silently.
void settle_design_answer(client::ClientResult<client::DesignView> answer, const DesignAnswerCapture& capture,
                          const FailureWording& wording, const MessageTarget& target,
                          const MessageTarget& editor_target = {});

// "/designs/{id}/kept-aside/{index}", the id encoded as one path segment.
std::string kept_aside_path(std::string_view design_id, std::uint32_t index);

// DELETEs the entry and settles the answer on the Qt thread; `settled` runs
// right after, in the same turn.
service::Task remove_kept_aside_task(client::Client client, std::string design_id, std::uint32_t index,
                                     DesignAnswerCapture capture, FailureWording wording,
                                     std::function<void()> settled = {});

// The banner's Remove, on the writes lane. `settled` runs in the Qt turn that
// settles the answer, so nothing sees the answer applied before it. Nothing
// without a current design.
void remove_kept_aside(AppModel& model, std::uint32_t index, std::function<void()> settled = {});

}  // namespace kolvo::ui
