/*
 * Moves the alarm-cycle phase on each alter event, so each later trace point records the phase its
 * frame left.
 */
#include "DetectionTrace.h"

namespace qelvane {

void TDetectionTrace::OnEvent(TAlterState state) {
  switch (state) {
    case asBegin: FPhase = TCyclePhase::Triggering; break;
    case asAlter: FPhase = TCyclePhase::Alarm; break;
    case asLocked: FPhase = TCyclePhase::Locked; break;
    case asEnd:
    case asCancel: FPhase = TCyclePhase::Watching; break;
    // An idle event leaves the phase unchanged.
    case asIdie: break;
  }
}

}  // namespace qelvane
