#pragma once
// The translucent bar along the bottom of a photo browser's page with up to
// three centred lines of white caption text. The browser sizes and places
// it with sizeThatFits; a data source may supply a subclass of its own.

#include <memory>

#include "photobrowser/PVPhotoProtocol.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

class PVCaptionView : public UIView {
 public:
  // The photo is retained; the view starts 320 x 44.
  explicit PVCaptionView(const PVPhotoPtr& photo);
  NS_DECLARE_CLASS(PVCaptionView)

  const PVPhotoPtr& photo() const { return photo_; }
  const std::shared_ptr<UILabel>& label() const { return label_; }

  // The given width; the text's height within it (at most the label's
  // lines) plus 20.
  CGSize sizeThatFits(CGSize size) const override;

 private:
  void setupCaption();

  PVPhotoPtr photo_;
  std::shared_ptr<UILabel> label_;
};
