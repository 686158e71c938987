#include "router/svc_eventloop.h"

#include "router/router_lists.h"
#include "router/servicerouter_proxy.h"
#include "util/ut_idle.h"
#include "util/ut_time.h"

namespace {
std::vector<ExitCondition *> *g_exit_conditions = nullptr;
std::vector<LoopAction *> *g_loop_actions = nullptr;
SleepTime *g_sleep_time = nullptr;

template <typename T> void add_global(std::vector<T> *&list, T item) {
  if (!list)
    list = new std::vector<T>();
  list->push_back(item);
}
}  // namespace

void registerGlobalExitCondition(ExitCondition *condition) { add_global(g_exit_conditions, condition); }

void unregisterGlobalExitCondition(ExitCondition *condition) {
  if (g_exit_conditions)
    remove_first(*g_exit_conditions, condition);
}

void registerGlobalLoopAction(LoopAction *action) { add_global(g_loop_actions, action); }

void unregisterGlobalLoopAction(LoopAction *action) {
  if (g_loop_actions)
    remove_first(*g_loop_actions, action);
}

void setGlobalSleepTime(SleepTime *sleepTime) { g_sleep_time = sleepTime; }

SleepTime *getGlobalSleepTime() { return g_sleep_time; }

// A destroyed condition leaves the list, so a later loop never asks it.
ExitCondition::ExitCondition(bool registered) : m_registered(registered) {
  if (registered)
    registerGlobalExitCondition(this);
}

ExitCondition::~ExitCondition() {
  if (m_registered)
    unregisterGlobalExitCondition(this);
}

LoopAction::LoopAction(bool registered) : m_registered(registered) {
  if (registered)
    registerGlobalLoopAction(this);
}

LoopAction::~LoopAction() {
  if (m_registered)
    unregisterGlobalLoopAction(this);
}

SleepTime::SleepTime(bool registered) : m_registered(registered) {
  if (registered)
    setGlobalSleepTime(this);
}

SleepTime::~SleepTime() {
  if (m_registered && g_sleep_time == this)
    g_sleep_time = nullptr;
}

Svc_EventLoop::Svc_EventLoop() {
  if (g_exit_conditions)
    for (ExitCondition *c : *g_exit_conditions)
      addExitCondition(c);
}

Svc_EventLoop::~Svc_EventLoop() {
  for (ExitAction *a : m_exitActions)
    a->perform();
  for (ActionFunction f : m_exitActionFunctions)
    f();
}

bool Svc_EventLoop::run() {
  ServiceRouter_Proxy *proxy = globalServiceRouterProxy;
  bool disconnectRequested = false;
  uint32_t repeatAt = 0;
  while (!proxy || proxy->routerConnectionOk()) {
    iterate();
    if (!shouldExit()) {
      disconnectRequested = false;
      continue;
    }
    // Exit wanted and nothing to disconnect from: done.
    if (!proxy || !proxy->isConnected())
      break;
    if (!disconnectRequested || ut_tick_diff(ut_get_tick_count(), repeatAt) >= 0) {
      proxy->disconnect(nullptr);
      repeatAt = ut_get_tick_count() + kDisconnectRepeatMs;
      disconnectRequested = true;
    }
  }
  return true;
}

bool Svc_EventLoop::shouldExit() {
  bool allSatisfied = true;
  for (ExitCondition *c : m_exitConditions) {
    if (c->mustExitNow())
      return true;
    if (!c->isSatisfied())
      allSatisfied = false;
  }
  if (!allSatisfied)
    return false;
  for (ExitFunction f : m_exitFunctions)
    if (!f())
      return false;
  return true;
}

bool Svc_EventLoop::iterate() {
  std::vector<LoopAction *> actions = m_loopActions;
  for (LoopAction *a : actions)
    a->run();
  std::vector<ActionFunction> functions = m_actionFunctions;
  for (ActionFunction f : functions)
    f();
  if (g_loop_actions && !g_loop_actions->empty()) {
    std::vector<LoopAction *> global = *g_loop_actions;
    for (LoopAction *a : global)
      a->run();
  }
  IdleNotifier *notifier = IdleNotifier::getGlobalNotifier();
  notifier->notifyIdle(false);
  notifier->notifyTimers(false);
  notifier->notifySocketActivity(sleepTime(), true, true);
  return true;
}

int Svc_EventLoop::sleepTime() {
  if (m_sleepTime)
    return m_sleepTime->getSleepTime();
  if (m_sleepFunction)
    return m_sleepFunction();
  if (g_sleep_time)
    return g_sleep_time->getSleepTime();
  return kDefaultSleepMs;
}

bool Svc_EventLoop::addExitCondition(ExitCondition *c) {
  m_exitConditions.push_back(c);
  return true;
}
bool Svc_EventLoop::addExitFunction(ExitFunction f) {
  m_exitFunctions.push_back(f);
  return true;
}
bool Svc_EventLoop::addExitAction(ExitAction *a) {
  m_exitActions.push_back(a);
  return true;
}
bool Svc_EventLoop::addExitActionFunction(ActionFunction f) {
  m_exitActionFunctions.push_back(f);
  return true;
}
bool Svc_EventLoop::addLoopAction(LoopAction *a) {
  m_loopActions.push_back(a);
  return true;
}
bool Svc_EventLoop::addActionFunction(ActionFunction f) {
  m_actionFunctions.push_back(f);
  return true;
}
bool Svc_EventLoop::removeExitCondition(ExitCondition *c) { return remove_first(m_exitConditions, c); }
bool Svc_EventLoop::removeExitFunction(ExitFunction f) { return remove_first(m_exitFunctions, f); }
bool Svc_EventLoop::removeLoopAction(LoopAction *a) { return remove_first(m_loopActions, a); }
bool Svc_EventLoop::removeActionFunction(ActionFunction f) { return remove_first(m_actionFunctions, f); }
bool Svc_EventLoop::setSleepTime(SleepTime *s) {
  m_sleepTime = s;
  return true;
}
bool Svc_EventLoop::setSleepFunction(SleepFunction f) {
  m_sleepFunction = f;
  return true;
}
