#pragma once
// A row's place in a table: its section and its row within the section.
// Index paths compare by value and order by section, then row.

#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class NSIndexPath : public NSObject {
 public:
  NSIndexPath(long section, long row) : section_(section), row_(row) {}
  static std::shared_ptr<NSIndexPath> indexPathForRow(long row, long section) {
    return std::make_shared<NSIndexPath>(section, row);
  }

  NS_DECLARE_CLASS(NSIndexPath)
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override { return static_cast<std::size_t>(section_) * 1000003u + row_; }

  long section() const { return section_; }
  long row() const { return row_; }
  // -1, 0 or 1.
  int compare(const NSIndexPath& other) const;

 private:
  long section_;
  long row_;
};

using NSIndexPathPtr = std::shared_ptr<NSIndexPath>;
