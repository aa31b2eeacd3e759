#pragma once
// JPEG bytes of a photograph-like picture made on the spot: smooth
// gradients under fine detail, so the file carries the amount of detail a
// real photograph does. The seed varies the picture.

#include <memory>

#include "platform/foundation/NSData.h"

std::shared_ptr<NSData> photographJPEG(int width, int height, int seed);
