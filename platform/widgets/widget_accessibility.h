#pragma once
// What screen readers see of the platform widgets that Qt's own interfaces leave mute or
// misnamed: a panel with a caption is static text named by its caption (a status line reads
// as what it says), an image is a graphic named by its accessible name, and the drive and
// file type boxes are combo boxes named by their labels ("Drive", "File type"), their value
// the item shown (Qt names a combo box on Linux by the item it shows); a tab bar's tabs are
// focused only while the bar has the focus.

// Registers the interfaces' factory with Qt; the widgets call it when they are made.
void InstallWidgetAccessibility();
