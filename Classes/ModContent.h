#pragma once
// The local content store's rows of list items from the content server:
// saving them, listing them by category and reading their picture lists.
// Every operation opens and closes its own connection.

#include <cstdint>
#include <memory>

#include "Classes/LQDB/LQValue.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"

class ModContent : public NSObject {
 public:
  NS_DECLARE_CLASS(ModContent)

  // Stores each item ("id", "name", "url", "list") whose "id" is not stored
  // yet; stored items are left unchanged.
  static void saveContent(const NSArray& items);
  // The rows of the category, highest server identifier first, each as a
  // dictionary of "id", "serverid", "name" and "url".
  static std::shared_ptr<NSMutableArray> getContentList(const LQValue& category);
  // The highest and lowest stored server identifiers; 0 when there is none
  // or it is not positive.
  static long long getMaxId();
  static long long getMinId();
  // The picture list stored with the row, parsed; an empty array when there
  // is no such row or its list does not parse.
  static id getImgListById(std::int32_t rowId);
};
