#pragma once
// System sounds. A desktop has no vibration motor: the vibration sound rings
// the display's bell instead.

using SystemSoundID = unsigned int;

inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;

// Main thread.
void AudioServicesPlaySystemSound(SystemSoundID sound);
