#pragma once
// The notifications around the on-screen keyboard and the key of their
// user info that holds the keyboard's frame (an NSValue of a CGRect, in
// screen coordinates) once it is in place.

inline constexpr const char UIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
inline constexpr const char UIKeyboardFrameEndUserInfoKey[] = "UIKeyboardFrameEndUserInfoKey";
