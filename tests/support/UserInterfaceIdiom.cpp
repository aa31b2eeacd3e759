/*
 * Forwards the idiom to DeviceIdiom; nothing here restores the earlier one.
 */
#include "tests/support/UserInterfaceIdiom.h"

#include "platform/foundation/internal/DeviceIdiom.h"

void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { DeviceIdiom::set(idiom); }
