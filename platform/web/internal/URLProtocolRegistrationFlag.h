#pragma once
// Whether any URL protocol is registered, in a memory file that web
// processes map, so that they ask the application about their requests only
// when a protocol could claim one.

// The memory file (the application keeps it open for the rest of the
// process, and keeps it in step with the registry); -1 when none could be
// made. Web processes can map it only for reading.
int urlProtocolRegistrationFlagFile();
