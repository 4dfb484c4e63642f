#pragma once
// What assistive tools (screen readers, through Qt's accessibility bridge) see of the controls
// the program draws itself: the knob as a dial with its value and range, the LED display as a
// label named by what it shows, and the icon list box's items as "Icon 1", "Icon 2" and so on.

// Registers the controls' interface factory with Qt; the controls call it when they are made.
void InstallControlAccessibility();
