#include "server/cam/send/records.h"

namespace kolvo::server {

bool runs_on_engrave_machine(StepKind step) { return step == StepKind::engrave || step == StepKind::back; }

void SendProgress::tick() {
  if (done >= total) return;
  ++done;
  if (report) report(done, total);
}

}  // namespace kolvo::server
