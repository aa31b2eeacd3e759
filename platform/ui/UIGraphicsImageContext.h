#pragma once
// Bitmap drawing contexts: a new context becomes the current one until it
// is ended. Scale 0 means the scale of the key window's screen (or of the
// main screen), which is why they belong to the screen layer.

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIImage.h"

void UIGraphicsBeginImageContext(CGSize size);
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// What has been drawn so far into the current bitmap context.
UIImagePtr UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
