#pragma once
// Saving a picture for the user: it goes as a PNG file into the user's
// pictures folder (the desktop's configured one, else "Pictures" in the home
// folder), which is created when missing. Each picture gets a new file name,
// so nothing saved before is overwritten.
//
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/UIImage.h"

// What the completion hears: the image, the error (none when the picture
// was saved) and the context given with the request.
using UIImageSavedCompletion = std::function<void(const UIImagePtr& image, const NSErrorPtr& error, void* contextInfo)>;

// The folder pictures are saved into.
std::string UIImageSavedPhotosFolder();

// Writes the picture, then answers the completion on a later turn of the
// main run loop; the target is retained until then. A missing picture, a
// folder that cannot be made or a file that cannot be written answers an
// error of NSCocoaErrorDomain (NSFileWriteUnknownError, the path under
// NSFilePathErrorKey).
void UIImageWriteToSavedPhotosAlbum(const UIImagePtr& image, const id& completionTarget,
                                    UIImageSavedCompletion completion, void* contextInfo = nullptr);
