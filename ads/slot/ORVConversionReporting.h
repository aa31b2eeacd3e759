#pragma once
// What the optional conversion-tracking library's class "ACTConversionReporter"
// offers, as the in-app purchase uses it. The library registers that class
// in the class registry with the instance selectors
// "initWithProductID:value:isRepeatable:" and "report", and its instances
// (made with plain `init`) implement this interface.

#include <optional>
#include <string>

class ORVConversionReporting {
 public:
  virtual ~ORVConversionReporting() = default;
  virtual void initWithProductIDValueIsRepeatable(const std::string& productID, const std::optional<std::string>& value,
                                                  bool isRepeatable) = 0;
  // Whether the conversion was taken.
  virtual bool report() = 0;
};
