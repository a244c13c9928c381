// A change of the default stock's parameters applied to the open design:
// checked, committed, every item resolved against its stock again, the design
// rebuilt with a new nest and the new revision announced. The shared-stock
// route, the machine settings' refresh (an empty patch) and the design load
// go through it.
//
// Locks: the whole operation holds the session's lock.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "server/designs/frame/frame.h"
#include "server/designs/state/design_state.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// Lays the patch (an object of parameter values) over the default stock's
// parameters: a null member drops the parameter, which then takes its
// default; stock settings stand in schema order (one dropped and given again
// is back in its place), other keys after them, existing keys in place, new
// ones appended. The result must pass the stock schema (Invalid with the
// validation's sentence) and build every item cut from the default stock but
// those known not to build (Invalid with the first failing build's message);
// items of other stocks are not built against it. A patch that is not an
// object is Invalid "a stock patch must be a JSON object". A failed check, or
// DesignClosed, changes nothing; a failure of the item relations or the
// rebuild puts the design back. No new revision while a rebuild hold lives.
// A patch that changes nothing keeps the design and its revision unless
// `unchanged` says Rebuilt.
EditResult<> rebuild_session_with_settings(const std::shared_ptr<DesignSession>& session,
                                           const nlohmann::ordered_json& patch,
                                           UnchangedEdit unchanged = UnchangedEdit::Kept);

// The machine settings' after-save step: the open design, if any, rebuilt
// with an empty patch so its stocks take the new machine values and a new
// nest starts. Holds the registry's lock only to take the session, then waits
// for the session's lock: run it on a blocking thread. A failure is logged as
// the warning "design {id}: not rebuilt for the machine: {sentence}"
// (kolvo_server::design::registry) and changes nothing else.
void renest_current(const DesignRegistry& registry);

}  // namespace kolvo::server
