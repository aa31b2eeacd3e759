#pragma once
// A database file in a temporary home, opened, with helpers to look at it
// through a second, raw connection.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Classes/LQDB/LQDatabase.h"
#include "Classes/LQDB/LQResultSet.h"
#include "platform/foundation/NSLog.h"
#include "tests/support/TemporaryHome.h"

class DatabaseFixture : public testing::Test {
 protected:
  TemporaryHome home;
  std::string path = home.path() + "/test.db";
  std::shared_ptr<LQDatabase> db = LQDatabase::databaseWithPath(path);

  void SetUp() override { ASSERT_TRUE(db->open()); }

  // Runs statements that must succeed, such as a table's definition.
  void run(const std::string& sql) { ASSERT_TRUE(db->executeUpdate(sql)) << sql << ": " << db->lastErrorMessage(); }

  static std::string fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
};
