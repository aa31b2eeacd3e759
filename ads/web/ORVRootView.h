#pragma once
// The view of the key window's root view controller: the key window's
// back-most direct subview that a view controller owns. Nothing when there
// is no key window or no such view.

class UIView;

UIView* ORVRootViewOfKeyWindow();
