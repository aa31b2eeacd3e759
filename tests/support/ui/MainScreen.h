#pragma once
// Changes the main screen mid-process, as QUORLIN_SCREEN_SIZE does before
// its first use; windows made afterwards take the new bounds. Sizes with a
// side of zero or less, and scales of zero or less, are ignored.

#include "platform/graphics/CGGeometry.h"

void setMainScreenSize(CGSize size);
void setMainScreenScale(CGFloat scale);
