#pragma once
// Makes the device report another kind (a tablet, say) than the phone it
// is. Process-wide; a test that changes it puts the phone back when it ends.

#include "platform/foundation/UIDevice.h"

void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom);
