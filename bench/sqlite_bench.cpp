// Inserting and reading back rows through the access layer against the same
// work done directly with the library: same SQL, same transaction, same file.
// BM_OverheadRatio runs both in each iteration and reports the layer's time
// per row over the library's. BM_InsertRatio (100,000 inserts in one
// transaction) and BM_KeyedReadRatio (100,000 reads of one row by its key,
// columns by name, statements cached) do the same for the two common roads,
// alternating which side goes first; the program runs on one processor so
// that both sides share it. Each road is run several times and the program
// prints, at its end, the median ratio of those runs with their range: a
// single run's ratio moves with what else the machine does meanwhile.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/PinnedCore.h"
#include "Classes/LQDB/LQDatabase.h"
#include "Classes/LQDB/LQResultSet.h"

namespace {
constexpr int kRows = 100000;
const char* const kCreate = "create table if not exists item (id integer primary key, name text, value real)";
const char* const kEmpty = "delete from item";
const char* const kInsert = "insert into item (id, name, value) values (?, ?, ?)";
const char* const kSelect = "select id, name, value from item order by id";
const char* const kSelectById = "select name, value from item where id = ?";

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

// One road as one side does it: what makes the file ready (not timed),
// opening work, the operations from one key to another, closing work.
struct Side {
  std::function<void()> prepare;
  std::function<void()> open;
  std::function<void(int from, int to)> run;
  std::function<void()> finish;
};

Side rawInserts(sqlite3* db) {
  auto insert = std::make_shared<sqlite3_stmt*>(nullptr);
  return {[db] { check(sqlite3_exec(db, kEmpty, nullptr, nullptr, nullptr), SQLITE_OK, db); },
          [db, insert] {
            check(sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);
            check(sqlite3_prepare_v2(db, kInsert, -1, insert.get(), nullptr), SQLITE_OK, db);
          },
          [db, insert](int from, int to) {
            for (int i = from; i < to; ++i) {
              std::string name = rowName(i);
              sqlite3_bind_int64(*insert, 1, i);
              sqlite3_bind_text(*insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
              sqlite3_bind_double(*insert, 3, i * 0.5);
              check(sqlite3_step(*insert), SQLITE_DONE, db);
              sqlite3_reset(*insert);
            }
          },
          [db, insert] {
            sqlite3_finalize(*insert);
            check(sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);
          }};
}

Side layerInserts(LQDatabase& db) {
  return {[&db] { db.executeUpdate(kEmpty); },
          [&db] {
            if (!db.beginTransaction()) throw std::runtime_error(db.lastErrorMessage());
          },
          [&db](int from, int to) {
            for (int i = from; i < to; ++i) {
              if (!db.executeUpdate(kInsert, i, rowName(i), i * 0.5)) throw std::runtime_error(db.lastErrorMessage());
            }
          },
          [&db] {
            if (!db.commit()) throw std::runtime_error(db.lastErrorMessage());
          }};
}

// The keys in a scattered order, the same for both sides.
const std::vector<int>& keys() {
  static const std::vector<int> order = [] {
    std::vector<int> all(kRows);
    unsigned long long state = 88172645463325252ULL;
    for (int i = 0; i < kRows; ++i) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      all[static_cast<std::size_t>(i)] = static_cast<int>(state % kRows);
    }
    return all;
  }();
  return order;
}

// The reads share one read transaction, so that neither side's figure is
// mostly the file locking of a transaction per read.
Side rawReads(sqlite3* db, Totals& totals) {
  auto select = std::make_shared<sqlite3_stmt*>(nullptr);
  return {[] {},
          [db, select] {
            check(sqlite3_exec(db, "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);
            check(sqlite3_prepare_v2(db, kSelectById, -1, select.get(), nullptr), SQLITE_OK, db);
          },
          [db, select, &totals](int from, int to) {
            for (int i = from; i < to; ++i) {
              sqlite3_bind_int64(*select, 1, keys()[static_cast<std::size_t>(i)]);
              check(sqlite3_step(*select), SQLITE_ROW, db);
              const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*select, 0));
              std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(*select, 0)));
              totals.nameBytes += name.size();
              totals.values += sqlite3_column_double(*select, 1);
              sqlite3_reset(*select);
            }
          },
          [db, select] {
            sqlite3_finalize(*select);
            check(sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr), SQLITE_OK, db);
          }};
}

Side layerReads(LQDatabase& db, Totals& totals) {
  return {[] {},
          [&db] {
            if (!db.beginDeferredTransaction()) throw std::runtime_error(db.lastErrorMessage());
          },
          [&db, &totals](int from, int to) {
            for (int i = from; i < to; ++i) {
              auto rs = db.executeQuery(kSelectById, keys()[static_cast<std::size_t>(i)]);
              if (!rs || !rs->next()) throw std::runtime_error("a keyed read found no row");
              totals.nameBytes += rs->stringForColumn("name")->size();
              totals.values += rs->doubleForColumn("value");
              rs->close();
            }
          },
          [&db] {
            if (!db.commit()) throw std::runtime_error(db.lastErrorMessage());
          }};
}

// The ratio of every run of each road, printed at the end.
std::map<std::string, std::vector<double>>& ratios() {
  static std::map<std::string, std::vector<double>> printed;
  return printed;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Both sides do the road in each iteration, interleaved a thousand
// operations at a time (the side that goes first alternating), so that
// both meet the same machine; reports the layer's processor time over the
// library's.
void ratioOf(benchmark::State& state, const char* road, Side raw, Side layer) {
  constexpr int kChunk = 1000;
  double rawTime = 0, layerTime = 0;
  bool rawFirst = true;
  auto timed = [](double& total, const std::function<void()>& work) {
    double start = threadCPUNanoseconds();
    work();
    total += threadCPUNanoseconds() - start;
  };
  for (auto _ : state) {
    state.PauseTiming();
    raw.prepare();
    layer.prepare();
    state.ResumeTiming();
    timed(rawTime, raw.open);
    timed(layerTime, layer.open);
    for (int from = 0; from < kRows; from += kChunk) {
      for (int side = 0; side < 2; ++side) {
        bool rawNow = (side == 0) == rawFirst;
        timed(rawNow ? rawTime : layerTime, [&] { (rawNow ? raw : layer).run(from, from + kChunk); });
      }
      rawFirst = !rawFirst;
    }
    timed(rawTime, raw.finish);
    timed(layerTime, layer.finish);
  }
  double operations = static_cast<double>(state.iterations()) * kRows;
  state.counters["raw_cpu_ns_per_op"] = rawTime / operations;
  state.counters["layer_cpu_ns_per_op"] = layerTime / operations;
  state.counters["ratio"] = layerTime / rawTime;
  ratios()[road].push_back(layerTime / rawTime);
}

void BM_InsertRatio(benchmark::State& state) {
  BenchFile file;
  sqlite3* raw = openRaw(file.path("raw.db"));
  auto layer = openLayer(file.path("layer.db"));
  ratioOf(state, "100,000 inserts in a transaction", rawInserts(raw), layerInserts(*layer));
  sqlite3_close(raw);
  layer->close();
}

void BM_KeyedReadRatio(benchmark::State& state) {
  BenchFile file;
  sqlite3* raw = openRaw(file.path("raw.db"));
  auto layer = openLayer(file.path("layer.db"));
  Side fill = rawInserts(raw);
  fill.prepare();
  fill.open();
  fill.run(0, kRows);
  fill.finish();
  Side fillLayer = layerInserts(*layer);
  fillLayer.prepare();
  fillLayer.open();
  fillLayer.run(0, kRows);
  fillLayer.finish();
  Totals rawTotals, layerTotals;
  ratioOf(state, "100,000 keyed reads, cached statements", rawReads(raw, rawTotals), layerReads(*layer, layerTotals));
  if (rawTotals.nameBytes != layerTotals.nameBytes) throw std::runtime_error("the two sides read different rows");
  sqlite3_close(raw);
  layer->close();
}

BENCHMARK(BM_Raw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverheadRatio)->Unit(benchmark::kMillisecond)->MinTime(4.0);
constexpr int kRatioRuns = 7;
// A fixed number of iterations, so that every run weighs the same in the median.
constexpr int kRatioIterations = 3;
BENCHMARK(BM_InsertRatio)->Unit(benchmark::kMillisecond)->Iterations(kRatioIterations)->Repetitions(kRatioRuns);
BENCHMARK(BM_KeyedReadRatio)->Unit(benchmark::kMillisecond)->Iterations(kRatioIterations)->Repetitions(kRatioRuns);

}  // namespace

int main(int argc, char** argv) {
  pinToOneCore();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [road, runs] : ratios()) {
    auto [least, most] = std::minmax_element(runs.begin(), runs.end());
    std::printf("layer / C API, %s: median %.3f of %zu runs (%.3f to %.3f)\n", road.c_str(), medianOf(runs),
                runs.size(), *least, *most);
  }
  return 0;
}
