// A change of the default stock's parameters applied to the open design: the
// patch laid over the parameters, checked against the stock schema and against
// every item cut from the default stock, then committed, every item resolved
// against its stock again, the design rebuilt with a new nest and the new
// revision announced. The shared-stock route, the machine settings' refresh
// (an empty patch) and the design load go through it.
//
// Locks: the whole operation holds the session's lock.
#pragma once

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "server/designs/state/design_state.h"
#include "server/state/design_registry.h"

namespace kolvo::server {

// Lays the patch (a JSON object of parameter values) over the default stock's
// parameters: a null member drops the parameter, which then takes its
// default; the stock settings stand in the schema's order (so one dropped and
// given again is back in its place), other keys after them, a key already
// there in its place and a new one appended. The merged parameters must pass the stock schema (Invalid with the
// validation's sentence) and build every item cut from the default stock,
// items known not to build passed over (Invalid with the first failing
// build's message); items of other stocks keep their own stock's parameters
// and are not built against these. A patch that is not an object is Invalid
// "a stock patch must be a JSON object". A failed check, or DesignClosed,
// changes nothing; a failure of the item relations or the rebuild puts the
// design back as it was. No new revision while a rebuild hold lives.
EditResult<> rebuild_session_with_settings(const std::shared_ptr<DesignSession>& session,
                                           const nlohmann::ordered_json& patch);

// The machine settings' after-save step: the open design, if any, rebuilt
// with an empty patch, so its stocks take the new machine values and a new
// nest starts. The registry's lock is held only to take the session; the
// rebuild then waits for the session's lock, so callers run this on a
// blocking thread. A failure is logged as the warning "design {id}: not
// rebuilt for the machine: {sentence}" (kolvo_server::design::registry) and
// changes nothing else.
void renest_current(const DesignRegistry& registry);

}  // namespace kolvo::server
