#pragma once
// The local content store's database: the file named by the application's
// configuration, in the documents folder.

#include <memory>

#include "Classes/LQDB/LQDatabase.h"

// The store's database, opened; none when its path cannot be formed or it
// cannot be opened.
std::shared_ptr<LQDatabase> openContentStoreDatabase();
