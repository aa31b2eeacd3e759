#pragma once
// Creates and seeds the local content store the first time it is needed.

#include "platform/foundation/NSObject.h"

class DBClass : public NSObject {
 public:
  NS_DECLARE_CLASS(DBClass)

  // Seeds a store that has no version yet from the "db" (schema and version)
  // and "dbdata" (rows) property lists of the resources, all in one
  // transaction; a store with a version is left as it is.
  static void installDB();
};
