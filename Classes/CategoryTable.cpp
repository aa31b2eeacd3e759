/*
 * Holds the category titles in one fixed order and looks them up by index.
 */
#include "Classes/CategoryTable.h"

const std::array<std::string, kCategoryCount>& categoryTitles() {
  static const std::array<std::string, kCategoryCount> titles = {
      "生物王国", "军事与交通", "推荐",       "文化与艺术", "精华",
      "信息与科技", "天文与地理", "历史的长河", "未分类",     "营养与健康",
      "国家与体育", "人体的奥秘", "数理化之谜", "视频",       "百科全书",
  };
  return titles;
}

std::string categoryTitleAtIndex(long long index) {
  // Tested while still signed, since a cast would turn -1 into a huge position.
  if (index < 0 || index >= static_cast<long long>(kCategoryCount)) return {};
  return categoryTitles()[static_cast<std::size_t>(index)];
}
