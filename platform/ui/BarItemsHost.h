#pragma once
// The side of a bar that its items talk to: an item that changes asks the
// bar showing it to rebuild its item views.

class BarItemsHost {
 public:
  virtual ~BarItemsHost() = default;
  virtual void barItemsChanged() = 0;
};
