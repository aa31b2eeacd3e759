#pragma once
// Choosing the article items to show from the parsed content list: an array
// of groups, each with a "name" (a category title) and a "list" of items.

#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"

// A negative index gives the items of every group in file order; otherwise
// the items of the first group named by the category table's title at the
// index (none for an index outside the table). Items stay the very objects
// of the parsed list. Anything but an array of groups gives no items.
std::shared_ptr<NSMutableArray> articleItemsForCategory(const id& groups, int categoryIndex);
