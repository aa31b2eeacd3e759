#pragma once
// The extras a publisher registers with its ad request for its custom
// events: one dictionary per label, the label the server names with each
// custom event network.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVAdNetworkExtras.h"
#include "platform/foundation/NSDictionary.h"

class ORVCustomEventExtras : public ORVAdNetworkExtras {
 public:
  NS_DECLARE_CLASS(ORVCustomEventExtras)

  const std::shared_ptr<NSMutableDictionary>& extras() const { return extras_; }
  void setExtras(const std::shared_ptr<NSMutableDictionary>& extras) {
    extras_ = extras ? extras : NSMutableDictionary::dictionary();
  }
  // Without a label it logs and changes nothing; no dictionary removes the
  // label's entry.
  void setExtrasForLabel(const std::shared_ptr<NSDictionary>& extras, const std::optional<std::string>& label);
  std::shared_ptr<NSDictionary> extrasForLabel(const std::string& label) const;
  void removeAllExtras() { extras_->removeAllObjects(); }
  std::shared_ptr<NSDictionary> allExtras() const { return extras_; }

 private:
  std::shared_ptr<NSMutableDictionary> extras_ = NSMutableDictionary::dictionary();
};
