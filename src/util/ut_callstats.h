// Call statistics and trace scopes of functions that run very often.
//
// A traced function owns a LogCallStats record that counts its calls and decides per call whether
// its "Stack" trace scope is written: when `callsPerWindow` calls fall within `windowMs` its
// tracing is switched off ("logging disabled"), and it comes back on at the first call after a
// quiet spell longer than the window, provided fewer than `callsPerWindow` calls were counted since
// the count last restarted (at a window boundary, a statistics report, or at least once per
// report interval).
//
// A traced function opens its scope with UT_TRACED_CALL(signature). A process-wide
// ZEBLogStatsTimerListener keeps every record and, when the switch ReportZEBLogStats is on at
// load, reports each record's calls as a 64-bit number event every 1000 ms.
#pragma once
#include <stdint.h>

#include "general/zeblog.h"
#include "util/ut_idle.h"
#include "util/ut_list.h"

class LogCallStats {
public:
  enum : uint32_t { kDefaultWindowMs = 25, kDefaultCallsPerWindow = 100 };
  // The interval of the statistics report; a disabled record's count restarts at least this often.
  enum : uint32_t { kReportIntervalMs = 1000 };

  // Copies both names; joins the process-wide statistics listener. A callsPerWindow of 0 counts as 1.
  LogCallStats(const char *functionName, const char *statName, uint32_t windowMs, uint32_t callsPerWindow);
  // Frees the names and leaves the statistics listener.
  ~LogCallStats();
  LogCallStats(const LogCallStats &) = delete;
  LogCallStats &operator=(const LogCallStats &) = delete;

  // Counts one call; whether this call is traced.
  bool tick();

  // The report's view: calls since the previous report; restarts the window count.
  uint64_t takeReportCount(uint64_t nowMs);

  const char *functionName() const { return m_functionName; }
  const char *statName() const { return m_statName; }
  bool enabled() const { return m_enabled; }
  uint64_t windowCount() const { return m_windowCount; }
  uint64_t totalCount() const { return m_totalCount; }
  uint64_t blockedCount() const { return m_blockedCount; }
  uint64_t disableNumber() const { return m_disableNumber; }

  // Process-wide number of the latest switch-off (0 before the first).
  static uint64_t disableSequence();

private:
  void restartCount(uint64_t nowMs);

  uint32_t m_windowLength;  // ms
  uint32_t m_callsPerWindow;
  uint64_t m_windowCount;  // calls since the count last restarted
  char *m_functionName;
  char *m_statName;
  uint64_t m_windowStart;   // ms since 1601; 0: no window yet
  uint64_t m_blockedCount;  // calls whose tracing was suppressed; never reset
  bool m_enabled;
  uint64_t m_totalCount;
  uint64_t m_disableNumber;  // sequence number of the latest switch-off of this record
  uint64_t m_countStart;     // ms since 1601 at which the window count last restarted
  uint64_t m_reportedTotal;  // total count at the previous report
};

// While it lives and is active, one label is pushed on the "Stack" stream.
class StackTraceGuard {
public:
  explicit StackTraceGuard(const char *label) : m_active(true) {
    ZEBLogC_StackPush(&ZEBLog_StackStream, label);
  }
  StackTraceGuard(const char *label, bool enabled) : m_active(enabled) {
    if (enabled)
      ZEBLogC_StackPush(&ZEBLog_StackStream, label);
  }
  // Pops only what this guard pushed.
  ~StackTraceGuard() {
    if (m_active)
      ZEBLogC_StackPop(&ZEBLog_StackStream);
  }
  StackTraceGuard(const StackTraceGuard &) = delete;
  StackTraceGuard &operator=(const StackTraceGuard &) = delete;

  bool active() const { return m_active; }

private:
  bool m_active;
};

// Keeps every record (not owned) and reports their calls on a 1000 ms timer of the global notifier.
class ZEBLogStatsTimerListener : public TimerListener {
public:
  // Registers the report timer with the global notifier when ReportZEBLogStats is on now.
  ZEBLogStatsTimerListener();
  // Removes its timer; forgets the records.
  ~ZEBLogStatsTimerListener() override;
  ZEBLogStatsTimerListener(const ZEBLogStatsTimerListener &) = delete;
  ZEBLogStatsTimerListener &operator=(const ZEBLogStatsTimerListener &) = delete;

  // For each record in registration order: a number event under its statistic name with its calls
  // since the previous report; its window count restarts.
  void timerExpired(uint32_t now) override;
  bool runsDuringRetry() override { return true; }

  const UTList &records() const { return m_records; }

  // The process-wide listener (made on first use or by ut_callstats_install); null once it has
  // been destroyed.
  static ZEBLogStatsTimerListener *process();
  // Add to / remove from the process-wide listener's list.
  static void add(LogCallStats *record);
  static void remove(LogCallStats *record);

private:
  UTList m_records;  // LogCallStats*, in registration order
};

// Makes the process-wide listener; the loadable library calls it from its load-time objects.
// Calling it again is harmless.
void ut_callstats_install(void);

// Opens the throttled "Stack" scope of the enclosing function until it returns. `signature` is a
// string literal. The record is made on the first call and lives until the process ends (it is
// never destroyed, so calls made while the process exits still find it).
#define UT_TRACED_CALL(signature)                                                                            \
  static LogCallStats *const ut_traced_call_stats_ = new LogCallStats(                                       \
      signature, "Stats__" signature, LogCallStats::kDefaultWindowMs, LogCallStats::kDefaultCallsPerWindow); \
  StackTraceGuard ut_traced_call_guard_(signature, ut_traced_call_stats_->tick())
