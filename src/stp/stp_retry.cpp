#include "stp/stp_retry.h"

#include "general/gen_process.h"
#include "general/zeblog.h"
#include "stp/stp_transport.h"

bool STPRetryHandler::retryOp() {
  if (!RetryHandler::retryOp())
    return false;
  if (m_transport && !m_transport->isDown()) {
    const STPError *error = m_transport->getError();
    if (error->code == 0)
      return true;
    ZEBLogC_MessageF("retryOp", "bool STPRetryHandler::retryOp(): Transport error: %s", error->text);
    return false;
  }
  ZEBLogC_Message("retryOp", "bool STPRetryHandler::retryOp(): Transport dead");
  return false;
}

void STPRetryHandler::wait() {
  if (m_transport)
    m_transport->serviceOnce(STPTransport::SERVICE_TIMEOUT_MS, nullptr);
  else
    gen_select_sleep(50, 0, nullptr);
}
