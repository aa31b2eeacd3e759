#pragma once
// Serves the subresources that web views redirect to the process (see
// WebSubresourceInterception.h) through the registered URL protocols.

// Installs the handler once; registering a URL protocol calls it.
void installURLProtocolSubresourceHandler();
