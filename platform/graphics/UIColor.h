#pragma once
// Colours of the screen layer: immutable RGBA values (components clamped to
// 0...1), shared as objects.

#include <memory>
#include <string>

#include "platform/graphics/CGColor.h"
#include "platform/foundation/NSObject.h"

class UIColor;
using UIColorPtr = std::shared_ptr<UIColor>;

class UIColor : public NSObject {
 public:
  UIColor(double red, double green, double blue, double alpha);

  static UIColorPtr colorWithRed(double red, double green, double blue, double alpha);
  static UIColorPtr colorWithWhite(double white, double alpha);
  // Hue, saturation and brightness from 0 to 1.
  static UIColorPtr colorWithHue(double hue, double saturation, double brightness, double alpha);
  static UIColorPtr colorWithCGColor(::CGColor color);

  static UIColorPtr clearColor();
  static UIColorPtr blackColor();
  static UIColorPtr darkGrayColor();   // white 1/3
  static UIColorPtr lightGrayColor();  // white 2/3
  static UIColorPtr whiteColor();
  static UIColorPtr grayColor();       // white 1/2
  static UIColorPtr redColor();
  static UIColorPtr greenColor();
  static UIColorPtr blueColor();
  static UIColorPtr cyanColor();
  static UIColorPtr yellowColor();
  static UIColorPtr magentaColor();
  static UIColorPtr orangeColor();     // 1, 0.5, 0
  static UIColorPtr purpleColor();     // 0.5, 0, 0.5
  static UIColorPtr brownColor();      // 0.6, 0.4, 0.2
  // The grouped table background; a plain light grey here.
  static UIColorPtr groupTableViewBackgroundColor();

  UIColorPtr colorWithAlphaComponent(double alpha) const;

  double red() const { return color_.red; }
  double green() const { return color_.green; }
  double blue() const { return color_.blue; }
  double alpha() const { return color_.alpha; }
  bool getRed(double* red, double* green, double* blue, double* alpha) const;
  bool getWhite(double* white, double* alpha) const;
  ::CGColor CGColor() const { return color_; }

  NS_DECLARE_CLASS(UIColor)
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

 private:
  ::CGColor color_;
};

// Blend of two colours, for animating a background colour; a missing colour
// counts as clear.
UIColorPtr UIColorInterpolate(const UIColorPtr& from, const UIColorPtr& to, double fraction);
