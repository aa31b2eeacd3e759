/*
 * Forwards the idiom to DeviceIdiom and leaves putting it back to the caller.
 */
#include "tests/support/foundation/UserInterfaceIdiom.h"

#include "platform/foundation/internal/DeviceIdiom.h"

void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { DeviceIdiom::set(idiom); }
