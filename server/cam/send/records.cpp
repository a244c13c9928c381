/*
 * Sorts steps by machine and counts progress, reporting each advance if a callback is set.
 */
#include "server/cam/send/records.h"

namespace kolvo::server {

bool runs_on_engrave_machine(StepKind step) { return step == StepKind::Engrave || step == StepKind::Back; }

void SendProgress::tick() {
  if (done >= total) return;
  ++done;
  if (report) report(done, total);
}

}  // namespace kolvo::server
