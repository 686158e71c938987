// The ARM target model (arm_target_model.h) as the debugger of a hosted service: every call the
// service sends is answered at once from the model, over the host's own wire code. The
// connection and the model are borrowed; both must outlive the connection's use of the answer.
#pragma once
#include "host/arm_target_model.h"
#include "host/cpuservice_host.h"

namespace debughost {

// Installs the model as host.onRequest; `group` is the one the connection announces (its
// receive ids name the calls).
void arm_target_serve(HostConnection &host, const HostGroup &group, ArmTargetModel &model);

}  // namespace debughost
