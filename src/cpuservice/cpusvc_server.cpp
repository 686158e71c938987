// CPUService_Server: construction, destruction and the implemented-function table.
#include "cpuservice/cpusvc_server.h"

#include "general/gen_core.h"
#include "stp/stp_idle_retry.h"

CPUService_Server::CPUService_Server(STPTransport *transport, int localRN, int remoteRN) {
  attach(transport, localRN, remoteRN, 0);
  m_retry = new IdleConnRetryHandler(this, CPUSVC_RETRY_LIMIT_MS, 0, CPUSVC_RETRY_POLL_MS, 0);
  m_error = new STPError();
  stp_error_clear(m_error);
  cpusvc_currentServer = this;
  ClearAsmModes();
}

CPUService_Server::~CPUService_Server() {
  delete m_retry;
  delete m_error;
  gen_free_fn(rmtServerName);
  gen_free_fn(analyzeExecFileOutput);
  ClearAsmModes();
  if (cpusvc_currentServer == this)
    cpusvc_currentServer = nullptr;
}

void CPUService_Server::onConnectionDown() {}

void CPUService_Server::SetImplemented(int id) {
  if (id >= 0 && id < static_cast<int>(FUNC_MaxFunctionsForCPU))
    m_implemented[id] = 1;
}
