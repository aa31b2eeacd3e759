/*
 * Reads and writes the "content" table through SQL, with no state passing between calls. Rows
 * carry two numbers: the local id, which getContentList hands out and getImgListById expects, and
 * the serverid, by which saveContent recognises stored items and which getMaxId and getMinId
 * report. When the store cannot be opened, reads give an empty array or 0 and saving does nothing.
 */
#include "Classes/ModContent.h"

#include <cstdlib>

#include "Classes/ContentStoreDatabase.h"
#include "Classes/LQDB/LQResultSet.h"
#include "json/JSONCategories.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {
// The integer a text starts with, as the platform's strings read it: 0 for
// none or no digits.
long long integerValue(const std::optional<std::string>& text) {
  // Reading stops at the first character that is no digit, so "12ab" gives 12; a number too large
  // is held at the limit of long long.
  return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

long long positiveServerId(std::string_view sql) {
  auto db = openContentStoreDatabase();
  if (!db) return 0;
  long long serverId = integerValue(db->stringForQuery(sql));
  db->close();
  // With -3 and 42 stored, the highest query gives 42 but the lowest gives 0, not the next
  // positive identifier.
  return serverId >= 1 ? serverId : 0;
}
}  // namespace

void ModContent::saveContent(const NSArray& items) {
  auto db = openContentStoreDatabase();
  if (!db) {
    NSLog("Could not open db.");
    return;
  }
  for (const id& entry : items) {
    auto item = as<NSDictionary>(entry);
    if (!item) continue;
    id serverId = item->objectForKey("id");
    id list = item->objectForKey("list");
    auto listText = list ? JSONRepresentation(*list) : nullptr;
    // The lookup runs before each insert, so an identifier repeated within one batch finds the row
    // its first occurrence added and is skipped.
    if (integerValue(db->stringForQuery("select id from content where serverid=?", serverId)) == 0) {
      db->executeUpdate("insert into content (serverid, name, url,list ) values (?,?,?,?)", serverId,
                        item->objectForKey("name"), item->objectForKey("url"), listText);
    }
  }
  db->close();
}

std::shared_ptr<NSMutableArray> ModContent::getContentList(const LQValue& category) {
  auto rows = NSMutableArray::array();
  auto db = openContentStoreDatabase();
  if (!db) {
    NSLog("Could not open db.");
    return rows;
  }
  auto rs = db->executeQuery("select id, serverid , name , url  from content where typeid=? order by serverid desc ",
                             category);
  while (rs && rs->next()) {
    // Rows are gathered while the connection is open, since the result set reads through it.
    if (auto row = rs->resultDict()) rows->addObject(row);
  }
  db->close();
  return rows;
}

long long ModContent::getMaxId() {
  return positiveServerId("select serverid from content order by serverid desc limit 0,1");
}

long long ModContent::getMinId() {
  return positiveServerId("select serverid from content order by serverid asc limit 0,1");
}

id ModContent::getImgListById(std::int32_t rowId) {
  auto db = openContentStoreDatabase();
  if (!db) {
    NSLog("Could not open db.");
    return NSMutableArray::array();
  }
  id pictures;
  auto rs = db->executeQuery("select list from content where id=?", stringWithFormat("%i", rowId));
  while (rs && rs->next()) {
    auto list = rs->stringForColumn("list");
    pictures = list ? JSONValue(NSString(*list)) : nullptr;
  }
  db->close();
  return pictures ? pictures : NSMutableArray::array();
}
