/*
 * Compares and orders index paths by section and row, and prints both together with the object's
 * address.
 */
#include "platform/foundation/NSIndexPath.h"

#include "platform/foundation/NSFormat.h"

std::string NSIndexPath::description() const {
  return stringWithFormat("<NSIndexPath: %p> {length = 2, path = %ld - %ld}", static_cast<const void*>(this),
                          section_, row_);
}

bool NSIndexPath::isEqual(const NSObject* other) const {
  // The cast gives null for null or for another class, which counts as unequal.
  auto path = dynamic_cast<const NSIndexPath*>(other);
  return path && path->section_ == section_ && path->row_ == row_;
}

int NSIndexPath::compare(const NSIndexPath& other) const {
  if (section_ != other.section_) return section_ < other.section_ ? -1 : 1;
  if (row_ != other.row_) return row_ < other.row_ ? -1 : 1;
  return 0;
}
