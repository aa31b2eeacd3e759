/*
 * Keeps the settings for a tap apart from the running counts, which reset() clears between
 * attempts.
 */
#pragma once
// Taps: the required number of fingers touch down and lift without moving
// far, the required number of times in quick succession.

#include "platform/ui/UIGestureRecognizer.h"

class NSTimer;

class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  using UIGestureRecognizer::UIGestureRecognizer;
  ~UITapGestureRecognizer() override;
  NS_DECLARE_CLASS(UITapGestureRecognizer)

  int numberOfTapsRequired() const { return tapsRequired_; }
  // Values below 1 become 1, so a tap count of 0 cannot be set.
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

  void reset() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

 private:
  void waitForNextTap();
  void stopWaiting();

  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  // Taps completed so far; it lasts from one tap to the next.
  int tapsSeen_ = 0;
  int fingersDown_ = 0;
  // The most fingers down at once in the current tap, cleared after each tap that counts.
  int fingersInTap_ = 0;
  // Where the tap's first finger landed; touchesMoved() measures from here.
  CGPoint start_;
  // Set while waiting for the next tap.
  std::shared_ptr<NSTimer> timer_;
};
