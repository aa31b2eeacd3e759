#pragma once
// Drags on a scroll view as a user's finger makes them: the touches go to
// the scroll view's touchDown/touchMoved/touchUp inside the tracking
// run-loop mode, so timers of the default mode wait until the drag is over.
// Main thread.

#include "platform/graphics/CGGeometry.h"

class UIScrollView;

// A whole drag by the translation (the content moves with the finger) in
// `steps` even moves; a translation no longer than
// UIScrollView::kDragStartDistance is a wobble that drags nothing. With
// `release` false the finger stays down: a later drag goes on from where it
// rests, and simulateRelease lifts it there. A drag that finds the scroll
// view not tracking puts the finger down first.
void simulateDrag(UIScrollView& scrollView, CGVector translation, bool release = true, int steps = 8);
void simulateRelease(UIScrollView& scrollView);
