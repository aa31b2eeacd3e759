#pragma once

// The keys under which an operation reports the changes of its state to its
// observers (its queue among them).
inline constexpr const char* kIsFinished = "isFinished";
inline constexpr const char* kIsExecuting = "isExecuting";
inline constexpr const char* kIsReady = "isReady";
inline constexpr const char* kIsCancelled = "isCancelled";
