#include "util/ut_retryhandler.h"

#include <vector>

#include "general/gen_msg.h"
#include "general/gen_process.h"
#include "general/zeblog.h"
#include "util/ut_idle.h"
#include "util/ut_time.h"

namespace {

uint32_t time_to_die_seconds = RetryHandler::kTimeToDieOff;
uint32_t time_to_die_tick;

uintptr_t as_value(RetryCondition *condition) { return reinterpret_cast<uintptr_t>(condition); }

}  // namespace

int32_t RetryHandler::timeLimitFor(int limit) {
  int64_t ms;
  if (limit > kMillisecondLimitBase)
    ms = static_cast<int64_t>(limit) - kMillisecondLimitBase;
  else if (limit >= 1)
    ms = static_cast<int64_t>(limit) * kDefaultTimeLimitMs;  // overflows 32 bits above 143165
  else
    ms = kDefaultTimeLimitMs;  // -1, and the limits that have no meaning
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

RetryHandler::RetryHandler() : m_timeLimit(kNoTimeLimit), m_startTick(0xFFFFFFFFu) {}

RetryHandler::RetryHandler(int limit) : m_timeLimit(timeLimitFor(limit)), m_startTick(0xFFFFFFFFu) {}

RetryHandler::~RetryHandler() {
  for (UTListNode *node = m_owned.first; node; node = node->next) {
    RetryCondition *condition = UTList::pointerOf<RetryCondition>(node);
    uninstallCondition(condition);
    delete condition;
  }
  m_owned.deleteAll();
  if (m_installed.count > 0)
    gen_warning("Deleting RetryHandler, but it still has %d RetryConditions installed on it.\n",
                m_installed.count);
  m_installed.deleteAll();
}

void RetryHandler::start() {
  if (m_timeLimit != kNoTimeLimit)
    m_startTick = ut_get_tick_count();
}

bool RetryHandler::retryOp() {
  for (UTListNode *node = m_installed.first; node; node = node->next) {
    if (!UTList::pointerOf<RetryCondition>(node)->allowRetry()) {
      ZEBLogC_Message("retryOp", "bool RetryHandler::retryOp(): Retry condition blocked further attempts");
      return false;
    }
  }
  if (m_timeLimit == kNoTimeLimit)
    return true;
  uint32_t now = ut_get_tick_count();
  if (timeToDieExpired(now)) {
    ZEBLogC_Message("retryOp", "bool RetryHandler::retryOp(): Time to die limit exceeded");
    return false;
  }
  if (ut_tick_diff(now, m_startTick) < m_timeLimit)
    return true;
  ZEBLogC_Message("retryOp", "bool RetryHandler::retryOp(): Time limit exceeded");
  return false;
}

bool RetryHandler::installCondition(RetryCondition *condition) {
  if (m_installed.findValue(as_value(condition))) {
    gen_warning("Attempting to install a RetryCondition that is already installed.\n");
    return false;
  }
  if (UTListNode *node = m_spare.first) {
    m_spare.unlink(node);
    node->value = as_value(condition);
    m_installed.pushFront(node);
  } else {
    m_installed.pushFrontValue(condition);
  }
  return true;
}

bool RetryHandler::uninstallCondition(RetryCondition *condition) {
  bool removed = false;
  while (UTListNode *node = m_installed.findValue(as_value(condition))) {
    if (removed)
      gen_warning("The same RetryCondition is installed multiple times in a RetryHandler.\n");
    m_installed.unlink(node);
    m_spare.pushFront(node);
    removed = true;
  }
  return removed;
}

bool RetryHandler::installOwnedCondition(RetryCondition *condition) {
  if (!installCondition(condition))
    return false;
  if (m_owned.findValue(as_value(condition))) {
    gen_warning("Attempting to install a RetryCondition that is already installed into the owned list.\n");
    return false;
  }
  m_owned.pushBackValue(condition);
  return true;
}

void RetryHandler::setTimeToDie(uint32_t seconds) {
  time_to_die_seconds = seconds;
  time_to_die_tick = ut_get_tick_count();
}

bool RetryHandler::timeToDieExpired(uint32_t now) {
  if (time_to_die_seconds == kTimeToDieOff)
    return false;
  // In 64 bits: seconds * 1000 overflows 32 bits above 4294967 s.
  return static_cast<int64_t>(ut_tick_diff(now, time_to_die_tick)) >
         static_cast<int64_t>(time_to_die_seconds) * 1000;
}

bool RetryHandler::isTimeToDie() {
  if (!timeToDieExpired(ut_get_tick_count()))
    return false;
  ZEBLogC_Message("retryOp", "static bool RetryHandler::isTimeToDie(): Time limit expired");
  return true;
}

IdleNotifierRetryHandler::IdleNotifierRetryHandler(int sliceMs, IdleNotifier *notifier) : m_slice(sliceMs) {
  if (notifier)
    addNotifier(notifier);
}

IdleNotifierRetryHandler::IdleNotifierRetryHandler(int limit, int sliceMs, IdleNotifier *notifier)
    : RetryHandler(limit), m_slice(sliceMs) {
  if (notifier)
    addNotifier(notifier);
}

void IdleNotifierRetryHandler::addNotifier(IdleNotifier *notifier) { m_notifiers.insert(notifier); }

bool IdleNotifierRetryHandler::removeNotifier(IdleNotifier *notifier) {
  return m_notifiers.erase(notifier) != 0;
}

void IdleNotifierRetryHandler::wait() {
  if (m_notifiers.empty()) {
    gen_sleep_ms(m_slice);
    return;
  }
  // A handler run by a step may add or remove notifiers: walk a copy, skipping the removed ones.
  std::vector<IdleNotifier *> notifiers(m_notifiers.begin(), m_notifiers.end());
  for (IdleNotifier *notifier : notifiers) {
    if (!m_notifiers.count(notifier))
      continue;
    notifier->notifyIdle(false);
    notifier->notifyTimers(true);
    notifier->notifySocketActivity(m_slice, true, true);
  }
}
