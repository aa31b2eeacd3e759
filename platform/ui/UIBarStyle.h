#pragma once
// How a navigation bar or toolbar looks: light, or dark.

enum UIBarStyle : long {
  UIBarStyleDefault = 0,
  UIBarStyleBlack = 1,
  UIBarStyleBlackTranslucent = 2,
};
