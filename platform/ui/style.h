#pragma once
// The programs' widget style: the desktop's own, with the few standard icons the first
// windows show (the folders, the menu bar's extension button, OK and Cancel) made without
// two costs Qt pays for them, and the group box frame Fusion draws from an image. Qt reads a
// built-in PNG by first loading every image format plugin to ask whether it reads the file, and
// looks a folder or a button icon up in the icon theme by reading the theme's whole index (the
// thousands of lines of hicolor's). Here the folders', the menu bar's and OK's and Cancel's
// built-in PNGs are read as PNGs, and the icon theme is consulted only when its icon caches do not
// already show that it has no such icon. The icons are the same ones either way.

#include <QProxyStyle>
#include <QString>

class TStyle : public QProxyStyle {
public:
    // A proxy of `base` (owned), or of the desktop's style when null.
    explicit TStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    // A group box's frame, which Fusion draws from a built-in image it reads as any image.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    bool IsFusion() const;
};

// Wraps the application's style in a TStyle (a QApplication must exist).
void InstallStyle();

// Whether the icon themes Qt would look a name up in hold no icon whose name starts with
// `prefix`, as their up-to-date icon caches show without reading a theme index; false when
// that cannot be told so (a theme other than hicolor, a cache missing or older than its
// folders, a theme among the resources, a file of that name in an unthemed icon folder).
bool IconThemeLacks(const QString& prefix);
