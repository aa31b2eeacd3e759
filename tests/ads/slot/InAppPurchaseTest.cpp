// An ad's in-app purchase: its quantity and status rules, the expansion of
// its reporting templates, and the reports it sends to the ad server when
// no conversion-tracking library is linked (this program links none).
#include <gtest/gtest.h>

#include <string>

#include "ads/foundation/ORVInternalError.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tools/adserver/AdServer.h"

namespace {

// Tests the purchase object by itself, without a banner, store or purchase flow. The first tests
// check its value rules and the text made from its templates, which need no server; the last sends
// real pings to a loopback ad server. Reporting a status stores it and pings each usable template,
// and success alone also tries a conversion report, which fails here with the warning below.
constexpr char kNoConversionLibrary[] =
    "Warning: Valid conversion tracking library was not linked. In-app purchase conversions will not be reported.";

// A status of 0 means that nothing is reported, which leaves the purchase at its initial status,
// also 0. Any other status is reported before a caller can set templates, so building the purchase
// sends no pings.
std::shared_ptr<ORVInAppPurchase> purchaseWithStatus(std::optional<std::string> productID, long quantity, long status = 0) {
  auto purchase = std::make_shared<ORVInAppPurchase>();
  purchase->setProductID(std::move(productID));
  purchase->setQuantity(quantity);
  if (status != 0) purchase->reportPurchaseStatus(status);
  return purchase;
}

TEST(InAppPurchase, QuantityOutsideOneToTenIsStoredAsZeroAndUnknownStatusesAreErrors) {
  const struct {
    long quantity;
    bool valid;
  } quantities[] = {{0, false}, {1, true}, {10, true}, {11, false}, {-1, false}};
  for (const auto& c : quantities) {
    SCOPED_TRACE(c.quantity);
    EXPECT_EQ(ORVInAppPurchase::quantityIsValid(c.quantity), c.valid);
    ORVInAppPurchase purchase;
    purchase.setQuantity(c.quantity);
    // An invalid quantity is neither clamped nor ignored: 11 becomes 0, not 10, and the initial 1
    // is not kept.
    EXPECT_EQ(purchase.quantity(), c.valid ? c.quantity : 0);
  }
  const struct {
    long status;
    const char* name;
  } statuses[] = {{0, "error"}, {1, "success"}, {2, "cancel"}, {3, "invalid product"}, {7, "error"}, {-1, "error"}};
  for (const auto& c : statuses) EXPECT_EQ(ORVInAppPurchase::stringForStatus(c.status), c.name) << c.status;

  ORVInAppPurchase fresh;
  // The untouched quantity is 1, so a 0 can only come from a rejected value.
  EXPECT_EQ(fresh.quantity(), 1);
  EXPECT_EQ(fresh.purchaseStatus(), 0);
}

TEST(InAppPurchase, DescriptionNamesTheProductAndQuantity) {
  auto purchase = purchaseWithStatus("coins.100", 4);
  const std::string text = purchase->description();
  // The object's address differs from run to run, so only the text before and after it is
  // compared.
  EXPECT_EQ(text.rfind("<ORVInAppPurchase: 0x", 0), 0u) << text;
  EXPECT_NE(text.find(">(\n  productID: coins.100,\n  quantity: 4)"), std::string::npos) << text;
}

// The cases fit one pass from left to right, where "@@" gives a plain "@" and "@name@" gives a
// value. In "@@@sku@@@" the first two signs give "@", then "@sku@" gives "sku1", and the last two
// give "@", making "@sku1@". Inserted values are not read again, so a product named "@status@"
// stays as it is while the template's own @status@ becomes 1.
TEST(InAppPurchase, TemplatesFillTheirMacrosAndKeepEscapedAts) {
  const struct {
    const char* name;
    std::optional<std::string> productID;
    const char* format;
    const char* expanded;
  } cases[] = {
      {"known and unknown macros", "sku1", "http://h/r?s=@status@&q=@quantity@&x=@other@", "http://h/r?s=1&q=2&x="},
      {"adjacent macros", "sku1", "@sku@@quantity@", "sku12"},
      {"escaped @ before a name", "sku1", "a@@sku@", "a@sku@"},
      {"escaped @ then a macro", "sku1", "a@@@sku@", "a@sku1"},
      {"escaped @ around a macro", "sku1", "@@@sku@@@", "@sku1@"},
      {"literal address", "sku1", "mailto=me@@example.org", "mailto=me@example.org"},
      {"a lone @ stays", "sku1", "tail@", "tail@"},
      {"value with an @", "user@example", "p=@sku@", "p=user@example"},
      {"value that looks like a macro", "@status@", "p=@sku@&s=@status@", "p=@status@&s=1"},
      {"value with replacement syntax", R"(a$1\0&b)", "p=@sku@", R"(p=a$1\0&b)"},
      {"no product", std::nullopt, "p=@sku@;", "p=;"},
      {"macro names are exact", "sku1", "@SKU@|@sku @|@skus@", "||"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Quantity 2 and status 1 are the source of the digits in the expected texts.
    auto purchase = purchaseWithStatus(c.productID, 2, 1);
    EXPECT_EQ(purchase->expandedURLStringForURLStringFormat(c.format), c.expanded);
  }
}

TEST(InAppPurchase, WithoutAConversionLibraryTheReportSaysWhyAndStillFails) {
  LogCapture log;
  auto purchase = purchaseWithStatus("coins.100", 1);
  NSErrorPtr error;
  EXPECT_FALSE(purchase->reportConversionWithError(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), ORVInternalErrorDomain);
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(error->localizedDescription(), kNoConversionLibrary);
  EXPECT_TRUE(log.contains(kNoConversionLibrary));
  // The caller may pass null when it does not want the error; the answer is still false.
  EXPECT_FALSE(purchase->reportConversionWithError(nullptr)) << "no error out is fine";
}

TEST(InAppPurchase, EachReportPingsEveryTemplateWithTheStatusAndOnlySuccessLooksForAConversion) {
  TemporaryHome home;
  AdServer server;
  auto purchase = purchaseWithStatus("coins.100", 3);
  // The third entry is no usable address; the pings awaited below show that it does not hold up
  // the other two.
  purchase->setReportingURLStringFormats({server.httpOrigin() + "/iap/a?s=@status@&sku=@sku@&n=@quantity@",
                                          server.httpOrigin() + "/iap/b?s=@status@", "not a URL at all"});
  // Cancel goes first and success second, each with a fresh log, so the warning can be tied to the
  // status that caused it.
  for (long status : {2L, 1L}) {
    SCOPED_TRACE(status);
    LogCapture log;
    // The server keeps requests from the earlier round. Each round adds one to both paths, so this
    // one count serves as the starting point for both waits.
    const std::size_t before = server.requestsTo("/iap/b").size();
    purchase->reportPurchaseStatus(status);
    EXPECT_EQ(purchase->purchaseStatus(), status);
    ASSERT_TRUE(runMainLoopUntil([&] { return server.requestsTo("/iap/b").size() > before; }, 30));
    ASSERT_TRUE(runMainLoopUntil([&] { return server.requestsTo("/iap/a").size() > before; }, 30));
    EXPECT_EQ(server.requestsTo("/iap/a").back().target, "/iap/a?s=" + std::to_string(status) + "&sku=coins.100&n=3");
    EXPECT_EQ(log.contains(kNoConversionLibrary), status == 1);
  }
}

}  // namespace
