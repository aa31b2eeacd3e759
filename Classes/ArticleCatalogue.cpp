/*
 * Walks the groups of the parsed list in order and gathers their items into a fresh array, testing
 * the type at every level so that a malformed entry is skipped instead of ending the walk.
 */
#include "Classes/ArticleCatalogue.h"

#include "Classes/CategoryTable.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace {
void appendItemsOfGroup(NSMutableArray& items, const NSDictionary& group) {
  if (auto list = as<NSArray>(group.objectForKey("list"))) items.addObjectsFromArray(*list);
}
}  // namespace

std::shared_ptr<NSMutableArray> articleItemsForCategory(const id& groups, int categoryIndex) {
  auto items = NSMutableArray::array();
  auto array = as<NSArray>(groups);
  if (!array) return items;
  // Tested before the walk because an index of 15 or more has only an empty title, which would
  // match a group named "".
  if (categoryIndex >= static_cast<int>(kCategoryCount)) return items;
  for (const id& entry : *array) {
    auto group = as<NSDictionary>(entry);
    if (!group) continue;
    if (categoryIndex < 0) {
      appendItemsOfGroup(*items, *group);
      continue;
    }
    auto name = as<NSString>(group->objectForKey("name"));
    if (name && name->isEqualToString(categoryTitleAtIndex(categoryIndex))) {
      appendItemsOfGroup(*items, *group);
      // The first group of that name wins; a later one with the same name adds nothing.
      break;
    }
  }
  return items;
}
