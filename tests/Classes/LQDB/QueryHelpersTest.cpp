/*
 * Checks the helpers that answer a question in one call: a single value from a query, whether a
 * table or column exists, a table's schema, and whether a text would prepare. The set-up adds a
 * table with one filled row and one row of nulls, so the same helpers can be tried on a value, a
 * null and no row. The helpers open result sets internally, so several tests end by checking that
 * none is left open.
 */
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "tests/Classes/LQDB/DatabaseFixture.h"

namespace {
class QueryHelpersTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    // Has to come first, because it opens the connection that the statements below need.
    DatabaseFixture::SetUp();
    run("create table MixedCase (id integer, Label text, amount real, raw blob)");
    run("insert into MixedCase values (1, '17', 2.5, x'0a0b')");
    run("insert into MixedCase values (2, null, null, null)");
  }
};

TEST_F(QueryHelpersTest, OneValueQueries) {
  EXPECT_EQ(db->stringForQuery("select Label from MixedCase where id = ?", 1), "17");
  // The column holds the text '17', which SQLite converts when an integer is asked for.
  EXPECT_EQ(db->intForQuery("select Label from MixedCase where id = ?", 1), 17);
  EXPECT_EQ(db->longForQuery("select id from MixedCase order by id desc"), 2);
  EXPECT_TRUE(db->boolForQuery("select id from MixedCase where id = 1"));
  EXPECT_DOUBLE_EQ(db->doubleForQuery("select amount from MixedCase where id = 1"), 2.5);
  EXPECT_EQ(db->dataForQuery("select raw from MixedCase where id = 1")->vector(), (std::vector<std::uint8_t>{10, 11}));
  EXPECT_DOUBLE_EQ(db->dateForQuery("select amount from MixedCase where id = 1")->timeIntervalSince1970(), 2.5);
  // None of the helpers hands its result set to the caller, so each must have closed its own, even
  // though it read only the first row.
  EXPECT_EQ(db->openResultSetCount(), 0u);
}

// The three texts stand for no matching row, a null value and a statement that does not prepare.
// All give the same empty answer, so a caller who must tell a stored 0 from a failure cannot rely
// on these helpers.
TEST_F(QueryHelpersTest, EmptyValuesForNoRowNullOrFailure) {
  for (const char* sql : {"select Label from MixedCase where id = 99", "select Label from MixedCase where id = 2",
                          "select Label from NoSuchTable"}) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(db->stringForQuery(sql));
    EXPECT_EQ(db->intForQuery(sql), 0);
    EXPECT_EQ(db->longForQuery(sql), 0);
    EXPECT_FALSE(db->boolForQuery(sql));
    EXPECT_EQ(db->doubleForQuery(sql), 0.0);
    EXPECT_FALSE(db->dataForQuery(sql));
    EXPECT_FALSE(db->dateForQuery(sql));
  }
  EXPECT_EQ(db->openResultSetCount(), 0u);
}

TEST_F(QueryHelpersTest, SchemaQueries) {
  EXPECT_TRUE(db->tableExists("mixedcase"));
  EXPECT_TRUE(db->tableExists("MIXEDCASE"));
  EXPECT_FALSE(db->tableExists("other"));
  EXPECT_TRUE(db->columnExistsColumnName("MixedCase", "LABEL"));
  EXPECT_FALSE(db->columnExistsColumnName("MixedCase", "missing"));
  EXPECT_FALSE(db->columnExistsColumnName("NoSuchTable", "id"));
  EXPECT_FALSE(db->columnExistsColumnName("not a name;", "id"));

  auto schema = db->getSchema();
  ASSERT_TRUE(schema && schema->next());
  EXPECT_EQ(schema->stringForColumn("type"), "table");
  EXPECT_EQ(schema->stringForColumn("name"), "MixedCase");
  EXPECT_FALSE(schema->next());

  auto columns = db->getTableSchema("MixedCase");
  int count = 0;
  while (columns && columns->next()) ++count;
  EXPECT_EQ(count, 4);
  // Reading to the end closes the columns' result set without a call to close().
  EXPECT_EQ(db->openResultSetCount(), 0u);
}

// A table name is a name, never SQL: one that closes the parenthesis and
// comments out the rest must not read another table's schema.
TEST_F(QueryHelpersTest, TableNamesAreQuotedAsIdentifiers) {
  run("create table big (t integer)");
  EXPECT_TRUE(db->columnExistsColumnName("big", "t"));
  // Pasted in unquoted, this name would close the parenthesis early and list the columns of big,
  // where t exists. Quoted, it names a table that is not there.
  EXPECT_FALSE(db->columnExistsColumnName("big) --", "t"));
  EXPECT_FALSE(db->columnExistsColumnName("big); drop table big; --", "t"));
  EXPECT_TRUE(db->tableExists("big"));

  // Inside a quoted name two double quotes stand for one, so the table is called odd) --"name. The
  // lookups below pass that plain name and leave the doubling to the helper.
  run("create table \"odd) --\"\"name\" (\"first col\" text, second integer)");
  EXPECT_TRUE(db->columnExistsColumnName("odd) --\"name", "FIRST COL"));
  EXPECT_TRUE(db->columnExistsColumnName("ODD) --\"NAME", "second"));
  EXPECT_FALSE(db->columnExistsColumnName("odd) --\"name", "t"));
  auto columns = db->getTableSchema("odd) --\"name");
  ASSERT_TRUE(columns && columns->next());
  EXPECT_EQ(columns->stringForColumn("name"), "first col");
  columns->close();
  EXPECT_EQ(db->openResultSetCount(), 0u);
}

TEST_F(QueryHelpersTest, ValidateSQLPreparesWithoutRunning) {
  NSErrorPtr error;
  EXPECT_TRUE(db->validateSQLError("delete from MixedCase", &error));
  EXPECT_FALSE(error);
  // Both rows are still there, so the valid delete was prepared but never stepped.
  EXPECT_EQ(db->intForQuery("select count(*) from MixedCase"), 2);

  EXPECT_FALSE(db->validateSQLError("delete frm MixedCase", &error));
  ASSERT_TRUE(error);
  // Here the message is the localized description under the Cocoa domain, unlike errors from
  // updates, which carry the message as their domain.
  EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(error->code(), SQLITE_ERROR);
  EXPECT_EQ(error->localizedDescription(), "near \"frm\": syntax error");
  EXPECT_FALSE(db->inUse());
}
}  // namespace
