// A list's scroll step as a person's drag or wheel makes it: the offset moves
// 12 points, the table lays out the rows in sight (taking and giving back
// cells) and the window draws a frame. Timed for a list of 200 rows and one
// of 2,000,000, each step alike (the same cells, the same distance), first
// as two Google benchmarks, then side by side on one core, in alternating
// rounds, printing each side's median step and their ratio.


#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/PinnedCore.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kStep = 12;
constexpr CGFloat kRowHeight = 44;
constexpr long kShortList = 200;
constexpr long kLongList = 2000000;
// Each list scrolls back and forth over the same stretch: 150 rows, from
// its middle.
constexpr CGFloat kStretch = 150 * kRowHeight;

class Rows : public UITableViewDataSource {
 public:
  explicit Rows(long count) : count_(count) {}
  long tableViewNumberOfRowsInSection(UITableView*, long) override { return count_; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                  const NSIndexPathPtr& path) override {
    auto cell = table->dequeueReusableCellWithIdentifier("Row");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    cell->textLabel()->setText("Article " + std::to_string(path->row()));
    return cell;
  }

 private:
  long count_;
};

// A window showing a list, stepping it through its stretch.
class ScrollingList {
 public:
  explicit ScrollingList(long rows)
      : rows_(std::make_shared<Rows>(rows)),
        window_(std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568))),
        table_(std::make_shared<UITableView>(CGRectMake(0, 0, 320, 568), UITableViewStylePlain)) {
    table_->setDataSource(rows_);
    window_->addSubview(table_);
    window_->makeKeyAndVisible();
    table_->reloadData();
    start_ = std::max<CGFloat>(0, (rows / 2) * kRowHeight - kStretch / 2);
    offset_ = start_;
    table_->setContentOffset(CGPointMake(0, offset_));
    window_->layoutIfNeeded();
  }

  void step() {
    offset_ += kStep;
    if (offset_ > start_ + kStretch) offset_ = start_;
    table_->setContentOffset(CGPointMake(0, offset_));
    cairo_surface_t* frame = window_->renderSurface(1);
    benchmark::DoNotOptimize(frame);
    cairo_surface_destroy(frame);
  }

 private:
  std::shared_ptr<Rows> rows_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UITableView> table_;
  CGFloat start_ = 0;
  CGFloat offset_ = 0;
};

ScrollingList& list(long rows) {
  static auto* shortList = new ScrollingList(kShortList);
  static auto* longList = new ScrollingList(kLongList);
  return rows == kShortList ? *shortList : *longList;
}

void BM_ScrollStep(benchmark::State& state) {
  ScrollingList& scrolling = list(state.range(0));
  for (auto _ : state) scrolling.step();
}

// Median seconds per step of each side, over rounds that alternate sides.
void printSideBySide() {
  constexpr int kRounds = 40;
  constexpr int kStepsPerRound = 100;
  std::vector<double> shortSteps, longSteps;
  for (int round = 0; round < kRounds; ++round) {
    for (long rows : {kShortList, kLongList}) {
      ScrollingList& scrolling = list(rows);
      const auto began = std::chrono::steady_clock::now();
      for (int i = 0; i < kStepsPerRound; ++i) scrolling.step();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      (rows == kShortList ? shortSteps : longSteps).push_back(seconds / kStepsPerRound);
    }
  }
  auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  const double shortStep = median(shortSteps), longStep = median(longSteps);
  std::printf("scroll step with layout and a frame: %.3f ms at 2,000,000 rows, %.3f ms at 200 rows: ratio %.2f\n",
              longStep * 1e3, shortStep * 1e3, longStep / shortStep);
}

}  // namespace

BENCHMARK(BM_ScrollStep)->Arg(kShortList)->Arg(kLongList)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // One core for both sides, so neither gains from another's caches.
  pinToOneCore();
  benchmark::Initialize(&argc, argv);
  list(kShortList);
  list(kLongList);
  benchmark::RunSpecifiedBenchmarks();
  printSideBySide();
  benchmark::Shutdown();
  return 0;
}
