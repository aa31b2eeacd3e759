#include "Classes/ContentStoreDatabase.h"

#include "Classes/FileSystemClass.h"

std::shared_ptr<LQDatabase> openContentStoreDatabase() {
  std::string path = FileSystemClass::getDBPath();
  // Without a configured name there is no file to open; an empty path would
  // open a throw-away database instead.
  if (path.empty()) return nullptr;
  auto db = LQDatabase::databaseWithPath(path);
  return db->open() ? db : nullptr;
}
