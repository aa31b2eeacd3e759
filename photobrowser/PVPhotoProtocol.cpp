/*
 * Gives the name of the loading-ended notification its one definition, for posters and observers
 * alike.
 */
#include "photobrowser/PVPhotoProtocol.h"

const char* const PVPHOTO_LOADING_DID_END_NOTIFICATION = "PVPHOTO_LOADING_DID_END_NOTIFICATION";
