// Svc_EventLoop: the loop of a stand-alone service process. It pumps the process-wide event loop
// while the global proxy's router connection lasts, runs the program's per-pass actions, and once
// the exit conditions say so asks the router to disconnect (again every 30000 ms while exit stays
// wanted) and keeps pumping until the router closes the connection. With no connection at all it
// ends as soon as exit is wanted.
//
// Conditions, actions and sleep times may be given to one loop or registered process-wide, so
// that loops made later pick them up; a registered object leaves the process-wide list when it
// is destroyed. The loop owns its lists, not the objects or functions in them.
#pragma once
#include <stdint.h>

#include <vector>

class ExitCondition {
public:
  explicit ExitCondition(bool registered = false);
  virtual ~ExitCondition();
  ExitCondition(const ExitCondition &) = delete;
  ExitCondition &operator=(const ExitCondition &) = delete;
  virtual bool isSatisfied() = 0;
  virtual bool mustExitNow() = 0;

private:
  bool m_registered;
};

class LoopAction {
public:
  explicit LoopAction(bool registered = false);
  virtual ~LoopAction();
  LoopAction(const LoopAction &) = delete;
  LoopAction &operator=(const LoopAction &) = delete;
  virtual void run() = 0;

private:
  bool m_registered;
};

class SleepTime {
public:
  explicit SleepTime(bool registered = false);
  virtual ~SleepTime();
  SleepTime(const SleepTime &) = delete;
  SleepTime &operator=(const SleepTime &) = delete;
  virtual int getSleepTime() = 0;

private:
  bool m_registered;
};

// An object whose action runs once when the loop is destroyed.
class ExitAction {
public:
  virtual ~ExitAction() {}
  virtual void perform() = 0;
};

void registerGlobalExitCondition(ExitCondition *condition);
void unregisterGlobalExitCondition(ExitCondition *condition);
void registerGlobalLoopAction(LoopAction *action);
void unregisterGlobalLoopAction(LoopAction *action);
void setGlobalSleepTime(SleepTime *sleepTime);
SleepTime *getGlobalSleepTime();

class Svc_EventLoop {
public:
  using ExitFunction = bool (*)();
  using ActionFunction = void (*)();
  using SleepFunction = int (*)();
  enum : int32_t { kDefaultSleepMs = 1000, kDisconnectRepeatMs = 30000 };

  // Takes every process-wide exit condition, in list order.
  Svc_EventLoop();
  // Runs every exit action, then every exit action function.
  virtual ~Svc_EventLoop();
  Svc_EventLoop(const Svc_EventLoop &) = delete;
  Svc_EventLoop &operator=(const Svc_EventLoop &) = delete;

  virtual bool run();
  virtual bool shouldExit();
  virtual bool iterate();
  virtual int sleepTime();

  bool addExitCondition(ExitCondition *c);
  bool addExitFunction(ExitFunction f);
  bool addExitAction(ExitAction *a);
  bool addExitActionFunction(ActionFunction f);
  bool addLoopAction(LoopAction *a);
  bool addActionFunction(ActionFunction f);
  bool removeExitCondition(ExitCondition *c);
  bool removeExitFunction(ExitFunction f);
  bool removeLoopAction(LoopAction *a);
  bool removeActionFunction(ActionFunction f);
  bool setSleepTime(SleepTime *s);
  bool setSleepFunction(SleepFunction f);

private:
  std::vector<ExitCondition *> m_exitConditions;
  std::vector<ExitFunction> m_exitFunctions;
  std::vector<ExitAction *> m_exitActions;
  std::vector<ActionFunction> m_exitActionFunctions;
  std::vector<LoopAction *> m_loopActions;
  std::vector<ActionFunction> m_actionFunctions;
  SleepTime *m_sleepTime = nullptr;
  SleepFunction m_sleepFunction = nullptr;
};
