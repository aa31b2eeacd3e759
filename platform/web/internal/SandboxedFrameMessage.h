#pragma once
// The message a web process sends a page's view once the page holds a frame
// that the page sandboxed without leave to open windows or to navigate its
// top (see extension/SandboxedFrameWatch.cpp). It comes before any script
// of that frame runs, and it holds until another document replaces the page.

inline constexpr const char kSandboxedFrameMessageName[] = "quorlin-sandboxed-frame";
