#pragma once
// How long a test waits for a web view to load a page or answer a script
// before it fails: long enough for a web engine that starts slowly under the
// sanitizers, on a busy machine.
inline constexpr double kDeadlineSeconds = 20.0;
