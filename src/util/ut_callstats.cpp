#include "util/ut_callstats.h"

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "general/gen_switch.h"
#include "util/ut_time.h"

ZSWITCH_DEFINE(ReportZEBLogStats, 1);

namespace {

uint64_t disable_sequence;

ZEBLogStatsTimerListener *process_listener;
bool process_listener_gone;

}  // namespace

// ---- LogCallStats ----

uint64_t LogCallStats::disableSequence() { return disable_sequence; }

LogCallStats::LogCallStats(const char *functionName, const char *statName, uint32_t windowMs,
                           uint32_t callsPerWindow)
    : m_windowLength(windowMs), m_callsPerWindow(callsPerWindow ? callsPerWindow : 1), m_windowCount(0),
      m_functionName(gen_strdup(functionName)), m_statName(gen_strdup(statName)), m_windowStart(0),
      m_blockedCount(0), m_enabled(true), m_totalCount(0), m_disableNumber(0), m_countStart(0),
      m_reportedTotal(0) {
  ZEBLogStatsTimerListener::add(this);
}

LogCallStats::~LogCallStats() {
  // Leaves the list, so that a later report cannot read a destroyed record.
  ZEBLogStatsTimerListener::remove(this);
  gen_free_and_null(&m_functionName);
  gen_free_and_null(&m_statName);
}

void LogCallStats::restartCount(uint64_t nowMs) {
  m_windowCount = 0;
  m_countStart = nowMs;
}

bool LogCallStats::tick() {
  ++m_totalCount;
  ++m_windowCount;
  if (m_enabled) {
    // Every callsPerWindow-th call closes a window; the first such call only opens one.
    if (m_windowCount % m_callsPerWindow == 0) {
      uint64_t now = ut_time_ms();
      if (m_windowStart != 0 && now - m_windowStart <= m_windowLength) {
        m_enabled = false;
        m_disableNumber = ++disable_sequence;
        ZEBLogC_MessageF("LogSpam", "%llu: %s, logging disabled",
                         static_cast<unsigned long long>(m_disableNumber),
                         m_functionName ? m_functionName : "");
      }
      m_windowStart = now;
      restartCount(now);
    }
  } else {
    // Disabled: the window follows the calls, so it ends only after a quiet spell. The count
    // restarts at least once per report interval, whether or not the report runs.
    uint64_t now = ut_time_ms();
    if (now - m_countStart >= kReportIntervalMs) {
      restartCount(now);
      m_windowCount = 1;  // this call
    }
    if (now > m_windowStart + m_windowLength && m_windowCount < m_callsPerWindow) {
      m_enabled = true;
      ZEBLogC_MessageF("LogSpam", "%llu: %s, logging enabled, %llu calls blocked",
                       static_cast<unsigned long long>(m_disableNumber), m_functionName ? m_functionName : "",
                       static_cast<unsigned long long>(m_blockedCount));
    } else {
      m_windowStart = now;
    }
  }
  if (!m_enabled)
    ++m_blockedCount;
  return m_enabled;
}

uint64_t LogCallStats::takeReportCount(uint64_t nowMs) {
  uint64_t calls = m_totalCount - m_reportedTotal;
  m_reportedTotal = m_totalCount;
  restartCount(nowMs);
  return calls;
}

// ---- ZEBLogStatsTimerListener ----

ZEBLogStatsTimerListener::ZEBLogStatsTimerListener() {
  if (ZSwitch_IsOn(&ReportZEBLogStats)) {
    if (IdleNotifier *notifier = IdleNotifier::getGlobalNotifier())
      notifier->addTimer(this, LogCallStats::kReportIntervalMs);
  }
}

ZEBLogStatsTimerListener::~ZEBLogStatsTimerListener() {
  if (this == process_listener) {
    process_listener = nullptr;
    process_listener_gone = true;
  }
  // Only a live global notifier that holds the timer is asked; none is made here.
  if (getOwner() && IdleNotifier::getGlobalNotifier() == getOwner())
    getOwner()->removeTimer(this);
}

void ZEBLogStatsTimerListener::timerExpired(uint32_t now) {
  (void)now;
  uint64_t now_ms = ut_time_ms();
  for (UTListNode *node = m_records.first; node; node = node->next) {
    LogCallStats *record = UTList::pointerOf<LogCallStats>(node);
    uint64_t calls = record->takeReportCount(now_ms);
    ZEBLogC_Number12(record->statName(), calls);
  }
}

ZEBLogStatsTimerListener *ZEBLogStatsTimerListener::process() {
  if (process_listener_gone)
    return nullptr;
  static ZEBLogStatsTimerListener listener;
  process_listener = &listener;
  return process_listener;
}

void ZEBLogStatsTimerListener::add(LogCallStats *record) {
  if (ZEBLogStatsTimerListener *listener = process())
    listener->m_records.pushBackValue(record);
}

void ZEBLogStatsTimerListener::remove(LogCallStats *record) {
  if (process_listener)
    process_listener->m_records.removeValue(reinterpret_cast<uintptr_t>(record));
}

// ---- Installation ----

// Called by the loadable library's load-time objects, in their stated order; programs that never
// call it get the listener on the first traced call.
void ut_callstats_install(void) { ZEBLogStatsTimerListener::process(); }
