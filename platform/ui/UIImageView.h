#pragma once
// Image views: show an image placed by the content mode, or cycle through
// animation images. Image views take no touches unless user interaction is
// turned on.

#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIView.h"

class NSTimer;

class UIImageView : public UIView {
 public:
  explicit UIImageView(CGRect frame = CGRectZero);
  // Sized to the image.
  explicit UIImageView(const UIImagePtr& image, const UIImagePtr& highlightedImage = nullptr);
  ~UIImageView() override;
  NS_DECLARE_CLASS(UIImageView)

  UIImagePtr image() const { return image_; }
  void setImage(const UIImagePtr& image);
  UIImagePtr highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(const UIImagePtr& image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  const std::vector<UIImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<UIImagePtr> images);
  // Seconds for one cycle; 0: a thirtieth of a second per image.
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double duration) { animationDuration_ = duration; }
  // Cycles to run; 0: until stopped.
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animationTimer_ != nullptr; }
  // The image on screen now.
  UIImagePtr displayedImage() const;

  // The image's size.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  void advanceFrame();

  UIImagePtr image_;
  UIImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::vector<UIImagePtr> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  std::shared_ptr<NSTimer> animationTimer_;
  std::size_t frame_ = 0;
  int cyclesDone_ = 0;
};

// Where an image of the size goes in the bounds under the content mode.
CGRect UIContentModeRect(CGSize imageSize, CGRect bounds, UIViewContentMode mode);
