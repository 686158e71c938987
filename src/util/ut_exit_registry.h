// Objects deleted together when the process exits.
//
// A registered object is owned by the registry from then on: zap_them deletes it at exit; nothing
// else may delete it. Keys are plain ordering numbers.
#pragma once

class DeleteAble {
public:
  virtual ~DeleteAble() {}
  // Deleted by zap_them at exit in ascending key order, equal keys in registration order.
  static void registerForExit(float key, DeleteAble *object);
};
// The exit handler (installed with atexit by the first registration).
void zap_them(void);
