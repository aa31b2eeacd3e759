#include "Classes/DBClass.h"

#include "Classes/ContentStoreDatabase.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/foundation/NSString.h"

namespace {
// The entries of a seed list in the resources; none when it is missing.
std::shared_ptr<NSArray> seedList(std::string_view name) {
  std::string path = NSBundle::mainBundle()->pathForResource(name, "plist");
  auto list = path.empty() ? nullptr : arrayWithContentsOfFile(path);
  return list ? list : NSArray::array();
}

// Runs each entry's "sql" in order, appending the texts to `collected` when
// given; false when any entry has no statement or fails. Every entry is run
// even after a failure.
bool runSeedList(LQDatabase& db, const NSArray& list, std::string* collected) {
  bool allRan = true;
  for (const id& entry : list) {
    auto dictionary = as<NSDictionary>(entry);
    auto sql = dictionary ? as<NSString>(dictionary->objectForKey("sql")) : nullptr;
    if (!sql) {
      allRan = false;
      continue;
    }
    allRan = db.executeUpdate(sql->str()) && allRan;
    if (collected) *collected += sql->str();
  }
  return allRan;
}
}  // namespace

void DBClass::installDB() {
  auto db = openContentStoreDatabase();
  if (!db) {
    NSLog("Could not open db.");
    return;
  }
  NSLog("OK!");
  auto version = db->stringForQuery("SELECT versionNo FROM VersionControl");
  NSLog("versionNo=%@", version ? NSStr(*version) : nullptr);
  if (!version) {
    // The seed goes in whole or not at all: a store left half seeded, perhaps
    // already carrying its version, would never be seeded again.
    bool seeded = db->beginTransaction();
    std::string collected;
    if (seeded) {
      seeded = runSeedList(*db, *seedList("db"), &collected);
      seeded = runSeedList(*db, *seedList("dbdata"), nullptr) && seeded;
    }
    NSLog("sql=%@", collected);
    if (!seeded || !db->commit()) {
      if (db->inTransaction()) db->rollback();
      NSLog("Seeding the content store failed; nothing was stored.");
    }
  }
  db->close();
}
