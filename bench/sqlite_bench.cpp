// Inserting and reading back rows through the access layer against the same
// work done directly with the library: same SQL, same transaction, same file.
// BM_OverheadRatio runs both in each iteration and reports the layer's time
// per row over the library's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Classes/LQDB/LQDatabase.h"
#include "Classes/LQDB/LQResultSet.h"

namespace {
constexpr int kRows = 100000;
const char* const kCreate = "create table if not exists item (id integer primary key, name text, value real)";
const char* const kEmpty = "delete from item";
const char* const kInsert = "insert into item (id, name, value) values (?, ?, ?)";
const char* const kSelect = "select id, name, value from item order by id";

// A database file in a folder of its own, removed afterwards.
class BenchFile {
 public:
  BenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sqlite-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the benchmark");
    folder_ = pattern;
  }
  ~BenchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string path(const char* name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

std::string rowName(int i) { return "row name number " + std::to_string(i); }

struct Totals {
  long long ids = 0;
  std::size_t nameBytes = 0;
  double values = 0;
};

void check(int result, int expected, sqlite3* db) {
  if (result != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

Totals runRaw(sqlite3* db) {
  check(sqlite3_exec(db, kEmpty, nullptr, nullptr, nullptr), SQLITE_OK, db);
  check(sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), SQLITE_OK, db);
  for (int i = 0; i < kRows; ++i) {
    std::string name = rowName(i);
    sqlite3_bind_int64(insert, 1, i);
    sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, i * 0.5);
    check(sqlite3_step(insert), SQLITE_DONE, db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);

  Totals totals;
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr), SQLITE_OK, db);
  while (sqlite3_step(select) == SQLITE_ROW) {
    totals.ids += sqlite3_column_int64(select, 0);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
    totals.nameBytes += name.size();
    totals.values += sqlite3_column_double(select, 2);
  }
  sqlite3_finalize(select);
  return totals;
}

Totals runLayer(LQDatabase& db) {
  db.executeUpdate(kEmpty);
  db.beginTransaction();
  for (int i = 0; i < kRows; ++i) {
    if (!db.executeUpdate(kInsert, i, rowName(i), i * 0.5)) throw std::runtime_error(db.lastErrorMessage());
  }
  db.commit();

  Totals totals;
  auto rs = db.executeQuery(kSelect);
  while (rs->next()) {
    totals.ids += rs->longForColumn("id");
    totals.nameBytes += rs->stringForColumn("name")->size();
    totals.values += rs->doubleForColumn("value");
  }
  return totals;
}

sqlite3* openRaw(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the raw database");
  check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr), SQLITE_OK, db);
  return db;
}

std::shared_ptr<LQDatabase> openLayer(const std::string& path) {
  auto db = LQDatabase::databaseWithPath(path);
  if (!db->open()) throw std::runtime_error("cannot open the layer's database");
  db->setShouldCacheStatements(true);
  db->executeUpdate(kCreate);
  return db;
}

void setRowCounters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Raw(benchmark::State& state) {
  BenchFile file;
  sqlite3* db = openRaw(file.path("raw.db"));
  for (auto _ : state) benchmark::DoNotOptimize(runRaw(db));
  sqlite3_close(db);
  setRowCounters(state);
}

void BM_Layer(benchmark::State& state) {
  BenchFile file;
  auto db = openLayer(file.path("layer.db"));
  for (auto _ : state) benchmark::DoNotOptimize(runLayer(*db));
  db->close();
  setRowCounters(state);
}

// Nanoseconds of processor time this thread has used: the measure of work
// done, which waiting for the disk (the same for both) does not blur.
double threadCPUNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Both in one iteration, alternating, so that both see the same machine.
void BM_OverheadRatio(benchmark::State& state) {
  BenchFile file;
  sqlite3* raw = openRaw(file.path("raw.db"));
  auto layer = openLayer(file.path("layer.db"));
  double rawTime = 0, layerTime = 0;
  for (auto _ : state) {
    double start = threadCPUNanoseconds();
    benchmark::DoNotOptimize(runRaw(raw));
    double middle = threadCPUNanoseconds();
    benchmark::DoNotOptimize(runLayer(*layer));
    layerTime += threadCPUNanoseconds() - middle;
    rawTime += middle - start;
  }
  sqlite3_close(raw);
  layer->close();
  double rows = static_cast<double>(state.iterations()) * kRows;
  state.counters["raw_cpu_ns_per_row"] = rawTime / rows;
  state.counters["layer_cpu_ns_per_row"] = layerTime / rows;
  state.counters["overhead_ratio"] = layerTime / rawTime;
}

BENCHMARK(BM_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverheadRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0);
}  // namespace

BENCHMARK_MAIN();
