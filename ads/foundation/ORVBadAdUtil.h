#pragma once
// Sends a report about an ad a user flagged: the ad's debug text in a small
// JSON object, posted to the report address. A new report abandons one
// still running; the outcome is not looked at.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVURLConnection.h"

class ORVBadAdUtil : public NSObject, public ORVURLConnectionDelegate {
 public:
  ~ORVBadAdUtil() override;
  NS_DECLARE_CLASS(ORVBadAdUtil)

  static std::shared_ptr<ORVBadAdUtil> sharedInstance();

  void reportBadAd(const std::optional<std::string>& debugText);
  // The "bad_ad_report_path" default when it is a non-empty text, else the
  // built-in address; nothing when that is no URL.
  NSURLPtr badAdURL() const;
  // {"debugHeader": text or null}, compact.
  std::shared_ptr<NSData> jsonData(const std::optional<std::string>& debugText) const;
  std::shared_ptr<ORVURLConnection> urlConnection() const { return std::make_shared<ORVURLConnection>(); }
  const std::shared_ptr<ORVURLConnection>& connection() const { return connection_; }
  void setConnection(std::shared_ptr<ORVURLConnection> connection) { connection_ = std::move(connection); }

  NSErrorPtr connectionShouldRedirectToURL(ORVURLConnection&, const NSURLPtr&) override { return nullptr; }
  void connectionLoadDidReceiveRedirectResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {}
  bool connectionLoadShouldUseCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {
    return false;
  }
  void connectionLoadDidReceiveCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {}
  void connectionLoadDidFinish(ORVURLConnection&, const std::optional<std::string>&, const NSURLPtr&) override {}
  void connectionLoadDidFail(ORVURLConnection&, const NSErrorPtr&, long long) override {}

 private:
  std::shared_ptr<ORVURLConnection> connection_;
};
