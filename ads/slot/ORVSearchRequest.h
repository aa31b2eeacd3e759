#pragma once
// A request for search ads: a search query and the look of the search-ad
// unit (colours, font, border, call button), turned by `request` into an
// ordinary ad request whose additional parameters carry them as text.
//
// `init` makes the concrete ORVSearchRequestPrivate; the background setters
// only take effect there. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "ads/slot/ORVRequest.h"
#include "platform/graphics/UIColor.h"

class ORVSearchRequest : public NSObject {
 public:
  static std::shared_ptr<ORVSearchRequest> init();
  NS_DECLARE_CLASS(ORVSearchRequest)

  // A solid background: clears the gradient.
  virtual void setBackgroundSolid(const UIColorPtr& color) {}
  // A gradient background when both colours are given: clears the solid one.
  virtual void setBackgroundGradientFromToColor(const UIColorPtr& from, const UIColorPtr& to) {}

  // A new request each time, its additional parameters holding the values
  // that are set under their keys ("q", "bgcolor", ...).
  std::shared_ptr<ORVRequest> request() const;

  // "#rrggbb" from the colour's components; nothing without a colour.
  static std::optional<std::string> hexStringFromColor(const UIColorPtr& color);
  // "none", "dashed", "dotted", "solid"; empty for any other value.
  static std::string getBorderTypeString(unsigned long borderType);
  // "light", "medium", "dark"; empty for any other value.
  static std::string getCallButtonTypeString(unsigned long callButtonColor);

  const std::optional<std::string>& query() const { return query_; }
  void setQuery(std::optional<std::string> query) { query_ = std::move(query); }
  const UIColorPtr& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(UIColorPtr color) { backgroundColor_ = std::move(color); }
  const UIColorPtr& gradientFrom() const { return gradientFrom_; }
  void setGradientFrom(UIColorPtr color) { gradientFrom_ = std::move(color); }
  const UIColorPtr& gradientTo() const { return gradientTo_; }
  void setGradientTo(UIColorPtr color) { gradientTo_ = std::move(color); }
  const UIColorPtr& headerColor() const { return headerColor_; }
  void setHeaderColor(UIColorPtr color) { headerColor_ = std::move(color); }
  const UIColorPtr& descriptionTextColor() const { return descriptionTextColor_; }
  void setDescriptionTextColor(UIColorPtr color) { descriptionTextColor_ = std::move(color); }
  const UIColorPtr& anchorTextColor() const { return anchorTextColor_; }
  void setAnchorTextColor(UIColorPtr color) { anchorTextColor_ = std::move(color); }
  const std::optional<std::string>& fontFamily() const { return fontFamily_; }
  void setFontFamily(std::optional<std::string> family) { fontFamily_ = std::move(family); }
  unsigned long headerTextSize() const { return headerTextSize_; }
  void setHeaderTextSize(unsigned long size) { headerTextSize_ = size; }
  const UIColorPtr& borderColor() const { return borderColor_; }
  void setBorderColor(UIColorPtr color) { borderColor_ = std::move(color); }
  unsigned long borderType() const { return borderType_; }
  void setBorderType(unsigned long type) { borderType_ = type; }
  unsigned long borderThickness() const { return borderThickness_; }
  void setBorderThickness(unsigned long thickness) { borderThickness_ = thickness; }
  const std::optional<std::string>& customChannels() const { return customChannels_; }
  void setCustomChannels(std::optional<std::string> channels) { customChannels_ = std::move(channels); }
  unsigned long callButtonColor() const { return callButtonColor_; }
  void setCallButtonColor(unsigned long color) { callButtonColor_ = color; }

 protected:
  ORVSearchRequest() = default;

 private:
  std::optional<std::string> query_;
  UIColorPtr backgroundColor_;
  UIColorPtr gradientFrom_;
  UIColorPtr gradientTo_;
  UIColorPtr headerColor_;
  UIColorPtr descriptionTextColor_;
  UIColorPtr anchorTextColor_;
  std::optional<std::string> fontFamily_;
  unsigned long headerTextSize_ = 0;
  UIColorPtr borderColor_;
  unsigned long borderType_ = 0;
  unsigned long borderThickness_ = 0;
  std::optional<std::string> customChannels_;
  unsigned long callButtonColor_ = 0;
};

// The search request every `ORVSearchRequest::init` makes.
class ORVSearchRequestPrivate : public ORVSearchRequest {
 public:
  static std::shared_ptr<ORVSearchRequestPrivate> init() {
    return std::shared_ptr<ORVSearchRequestPrivate>(new ORVSearchRequestPrivate());
  }
  NS_DECLARE_CLASS(ORVSearchRequestPrivate)

  void setBackgroundSolid(const UIColorPtr& color) override;
  void setBackgroundGradientFromToColor(const UIColorPtr& from, const UIColorPtr& to) override;

 protected:
  ORVSearchRequestPrivate() = default;
};
