#pragma once
// What screen readers see of the platform widgets that Qt's own interfaces leave mute or
// misnamed: a panel with a caption is static text named by its caption (a status line reads
// as what it says), an image is a graphic named by its accessible name, and the drive and
// file type boxes are combo boxes named by their labels ("Drive", "File type"), their value
// the item shown (Qt names a combo box on Linux by the item it shows); a tab bar's tabs are
// focused only while the bar has the focus.

#include <QAccessible>
#include <functional>
#include <map>

// Registers the interfaces' factory with Qt; the widgets call it when they are made.
void InstallWidgetAccessibility();

// A child interface without an object or children of its own (a row, a tab).
class TAccessibleLeaf : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override { }
};

// The child interfaces of a widget's interface that have no object of their own (rows, tabs):
// each made on first need, kept, and deleted with the parent interface.
class TAccessibleChildren {
public:
    TAccessibleChildren() = default;
    TAccessibleChildren(const TAccessibleChildren&) = delete;
    TAccessibleChildren& operator=(const TAccessibleChildren&) = delete;
    ~TAccessibleChildren();

    // The child at `index`, made by `make` the first time.
    QAccessibleInterface* Get(int index, const std::function<QAccessibleInterface*()>& make);
    // Its index, -1 for an interface not made here.
    int IndexOf(const QAccessibleInterface* child) const;

private:
    std::map<int, QAccessible::Id> ids_;
};
