// UTChdir: a scoped change of the working directory, undone when the object goes.
#pragma once

class UTChdir {
public:
  UTChdir();  // saves the working directory
  // Saves it and changes to path ("~" expanded; created with its parents first when create is set).
  UTChdir(const char *path, bool create);
  ~UTChdir();  // changes back
  UTChdir(const UTChdir &) = delete;
  UTChdir &operator=(const UTChdir &) = delete;

  // Changes to another directory; a null path changes nothing.
  void changeTo(const char *path, bool create);
  // The last change failed.
  bool failed() const { return m_failed; }

private:
  char *m_saved;
  bool m_failed;
};
