#pragma once
// The kind of device UIDevice reports: a phone unless set otherwise. Any thread.

#include "platform/foundation/UIDevice.h"

class DeviceIdiom {
 public:
  static UIUserInterfaceIdiom current();
  static void set(UIUserInterfaceIdiom idiom);
};
