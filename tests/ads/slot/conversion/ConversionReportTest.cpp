// An in-app purchase's conversion report in a program that links a
// conversion-tracking library: the library's class is found by name, made
// with the purchase's product, and its answer decides the report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVInternalError.h"
#include "ads/slot/ORVConversionReporting.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSClass.h"

namespace {

// The conversion library's reporter: it takes every conversion except
// those of the product "refused.product", and remembers what it was given.
class ConversionReporter : public NSObject, public ORVConversionReporting {
 public:
  // The name given here, not the C++ class name, is what a lookup by name has to match.
  NS_DECLARE_CLASS_NAMED("ACTConversionReporter")
  struct Report {
    std::string productID;
    std::optional<std::string> value;
    bool isRepeatable;
  };
  // Only stores the conversion; nothing reaches the shared list until report() is called, so this
  // has to run first.
  void initWithProductIDValueIsRepeatable(const std::string& productID, const std::optional<std::string>& value,
                                          bool isRepeatable) override {
    report_ = {productID, value, isRepeatable};
  }
  bool report() override {
    // Recorded before the answer is worked out, so a refused conversion lands in the list too.
    reports().push_back(report_);
    return report_.productID != "refused.product";
  }
  // One list for all instances, because the tests never hold the reporter that the purchase makes.
  // It outlives each test, so a test that counts entries clears it first.
  static std::vector<Report>& reports() {
    static std::vector<Report> all;
    return all;
  }

 private:
  Report report_;
};

// The selectors are plain strings that the compiler does not check against the two methods above;
// keep them in step when either changes.
NS_REGISTER_CLASS(NSClassDescription::of<ConversionReporter>().instanceSelectors(
    {"initWithProductID:value:isRepeatable:", "report"}));

std::shared_ptr<ORVInAppPurchase> purchaseOf(const std::string& productID) {
  auto purchase = std::make_shared<ORVInAppPurchase>();
  purchase->setProductID(productID);
  return purchase;
}

TEST(ConversionReport, TheLibraryGetsTheProductWithoutAValueAsRepeatable) {
  ConversionReporter::reports().clear();
  LogCapture log;
  NSErrorPtr error;
  EXPECT_TRUE(purchaseOf("plus.month")->reportConversionWithError(&error));
  EXPECT_FALSE(error);
  ASSERT_EQ(ConversionReporter::reports().size(), 1u);
  const auto& report = ConversionReporter::reports().front();
  EXPECT_EQ(report.productID, "plus.month");
  // No value at all, which is different from an empty string.
  EXPECT_EQ(report.value, std::nullopt);
  EXPECT_TRUE(report.isRepeatable);
  EXPECT_FALSE(log.contains("Warning")) << "a linked library is no warning";
}

TEST(ConversionReport, ARefusedConversionIsAnInternalError) {
  // The list is not cleared or read here, so this test leaves a "refused.product" entry behind for
  // whichever test runs next.
  NSErrorPtr error;
  EXPECT_FALSE(purchaseOf("refused.product")->reportConversionWithError(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), ORVInternalErrorDomain);
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(error->localizedDescription(), "Unable to report in-app purchase conversion.");
}

TEST(ConversionReport, OnlyASuccessfulPurchaseIsReportedAsAConversion) {
  ConversionReporter::reports().clear();
  auto purchase = purchaseOf("coins.100");
  // Statuses 0, 2 and 3 go through the same purchase that later succeeds, so the single entry
  // after status 1 also shows that they left nothing pending.
  for (long status : {0L, 2L, 3L}) purchase->reportPurchaseStatus(status);
  EXPECT_TRUE(ConversionReporter::reports().empty());
  purchase->reportPurchaseStatus(1);
  ASSERT_EQ(ConversionReporter::reports().size(), 1u);
  EXPECT_EQ(ConversionReporter::reports().front().productID, "coins.100");
}

}  // namespace
