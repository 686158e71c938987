// The decoders' debugger seam over the CPU service: each call goes to the debugger through the
// server whose request is being handled (cpusvc_currentServer), and fails (0, null) when there is
// none. The object is process-wide and never freed.
#pragma once

class ArmDebugger;

ArmDebugger *arm_service_debugger(void);
