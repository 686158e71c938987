#include "stp/stp_idle_retry.h"

#include "general/zeblog.h"
#include "stp/stp_specclass.h"
#include "util/ut_idle.h"

IdleConnRetryHandler::IdleConnRetryHandler(STPSpecClass *group, int timeoutMs, int, int pollMs, int flag)
    : TimeoutSTPRetryHandler(group ? group->getTransport() : nullptr, timeoutMs), m_pollMs(pollMs),
      m_flag(flag), m_group(group) {
  (void)m_flag;
}

bool IdleConnRetryHandler::retryOp() {
  if (m_group && m_group->isDown()) {
    ZEBLogC_Message("retryOp", "bool IdleConnRetryHandler::retryOp(): Connection down");
    return false;
  }
  return STPRetryHandler::retryOp();
}

void IdleConnRetryHandler::wait() {
  IdleNotifier *notifier = IdleNotifier::getGlobalNotifier();
  if (!notifier)
    return;
  notifier->notifyIdle(false);
  notifier->notifyTimers(true);
  notifier->notifySocketActivity(m_pollMs, true, true);
}
