#include "platform/ui/style.h"

#include "platform/ui/icon_theme_cache.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <initializer_list>
#include <qdrawutil.h>

namespace {

// The common style's own images, as Fusion makes these icons of them.
constexpr const char* kBuiltInFolder = ":/qt-project.org/styles/commonstyle/images/";

// One of the built-in images, read as a PNG and nothing else; null when it is missing
// (another Qt keeps them elsewhere: the style then draws as its own way).
QImage style_Image(const QString& file)
{
    QImageReader reader(QString::fromLatin1(kBuiltInFolder) + file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The icon of the built-in images `files`; a null icon when one is missing.
QIcon style_BuiltIn(std::initializer_list<const char*> files)
{
    QIcon icon;
    for (const char* file : files) {
        const QImage image = style_Image(QLatin1String(file));
        if (image.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// An icon of built-in images that lists each under the size Fusion gives it, which is not
// always the image's own (its 128-pixel OK is 128 x 126): Fusion's icon lists the sizes it
// was told, and draws each image as it is. Only the smallest image is read at first; the
// others when a larger pixmap is asked for (a button draws at the smallest size).
class style_DeclaredSizes : public QIconEngine {
public:
    // `files` from the smallest up, each with its size in `sizes`.
    style_DeclaredSizes(QStringList files, QList<QSize> sizes, QIcon smallest)
        : files_(std::move(files))
        , sizes_(std::move(sizes))
        , smallest_(std::move(smallest))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return For(size).pixmap(size, mode, state);
    }
    // As Qt's own pixmap engine draws: the pixmap for the rectangle in device pixels.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return For(size).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return mode == QIcon::Normal && state == QIcon::Off ? sizes_ : QList<QSize>();
    }
    QIconEngine* clone() const override
    {
        auto* copy = new style_DeclaredSizes(files_, sizes_, smallest_);
        copy->all_ = all_;
        return copy;
    }
    QString key() const override { return QStringLiteral("style_DeclaredSizes"); }

private:
    // Within the smallest size every image's icon picks the smallest image, so that one alone
    // draws the same.
    const QIcon& For(const QSize& size)
    {
        if (size.width() <= sizes_.first().width() && size.height() <= sizes_.first().height())
            return smallest_;
        if (all_.isNull())
            for (const QString& file : files_)
                all_.addPixmap(QPixmap::fromImage(style_Image(file)));
        return all_;
    }

    QStringList files_;
    QList<QSize> sizes_;
    QIcon smallest_;
    QIcon all_;
};

// The icon of built-in images read when first drawn or measured: the menu bar's extension
// button is made with every menu bar and shown only when the menus do not fit. A null icon,
// as style_BuiltIn gives, when one is missing.
class style_Late : public QIconEngine {
public:
    static QIcon Make(std::initializer_list<const char*> files)
    {
        QStringList names;
        for (const char* file : files) {
            names.append(QLatin1String(file));
            if (!QFile::exists(QString::fromLatin1(kBuiltInFolder) + names.last()))
                return QIcon();
        }
        return QIcon(new style_Late(std::move(names)));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    // As Qt's own pixmap engine draws: the pixmap for the rectangle in device pixels.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override
    {
        auto* copy = new style_Late(files_);
        copy->icon_ = icon_;
        copy->read_ = read_;
        return copy;
    }
    QString key() const override { return QStringLiteral("style_Late"); }

private:
    explicit style_Late(QStringList files)
        : files_(std::move(files))
    {
    }
    const QIcon& Icon()
    {
        if (!read_) {
            read_ = true;
            for (const QString& file : files_)
                icon_.addPixmap(QPixmap::fromImage(style_Image(file)));
        }
        return icon_;
    }

    QStringList files_;
    QIcon icon_;
    bool read_ = false;
};

// Fusion's OK or Cancel of its own images ("standardbutton-<name>-<size>.png" at 16, 32 and
// 128 pixels), each read as a PNG; a null icon when one is missing.
QIcon style_DialogButton(const char* name)
{
    QStringList files;
    QList<QSize> sizes;
    for (const int size : { 16, 32, 128 }) {
        files.append(QStringLiteral("standardbutton-%1-%2.png").arg(QLatin1String(name)).arg(size));
        if (!QFile::exists(QString::fromLatin1(kBuiltInFolder) + files.last()))
            return QIcon();
        sizes.append(QSize(size, size));
    }
    const QImage smallest = style_Image(files.first());
    if (smallest.isNull())
        return QIcon();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(smallest));
    return QIcon(new style_DeclaredSizes(files, sizes, icon));
}

// Qt trusts a theme folder's cache when it is no older than the folder and every folder it
// lists; the folder then has exactly the names the cache has.
bool style_CacheShowsNone(const QString& folder, const QString& prefix)
{
    const QFileInfo cacheFile(folder + QLatin1String("/icon-theme.cache"));
    if (!cacheFile.isFile())
        return false;
    const QDateTime cached = cacheFile.lastModified();
    if (cached < QFileInfo(folder).lastModified())
        return false;
    const auto cache = ReadIconThemeCache(QFile::encodeName(cacheFile.filePath()).toStdString());
    if (!cache)
        return false;
    for (const std::string& dir : cache->directories) {
        const QFileInfo sub(folder + QLatin1Char('/') + QString::fromStdString(dir));
        if (sub.exists() && cached < sub.lastModified())
            return false;
    }
    const std::string start = prefix.toStdString();
    for (const std::string& name : cache->names)
        if (name.starts_with(start))
            return false;
    return true;
}

// Whether the theme index names parents, which Qt would search as well. Only the line's
// start is looked at: any mention at all sends the look-up to Qt.
bool style_IndexInherits(const QString& folder)
{
    constexpr qint64 kMaxIndexBytes = 16 << 20;
    QFile index(folder + QLatin1String("/index.theme"));
    if (!index.open(QIODevice::ReadOnly))
        return false;
    if (index.size() > kMaxIndexBytes)
        return true;
    const QByteArray text = index.readAll();
    constexpr QByteArrayView kKey("inherits");
    for (qsizetype at = 0; at < text.size();) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (QByteArrayView(text)
                .sliced(at)
                .first(std::min(kKey.size(), text.size() - at))
                .compare(kKey, Qt::CaseInsensitive)
            == 0)
            return true;
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            break;
        at = end + 1;
    }
    return false;
}

bool style_ThemesLack(const QString& prefix)
{
    for (const QString& theme : { QIcon::themeName(), QIcon::fallbackThemeName() })
        if (!theme.isEmpty() && theme != QLatin1String("hicolor"))
            return false;
    const bool anyTheme = !QIcon::themeName().isEmpty() || !QIcon::fallbackThemeName().isEmpty();
    if (anyTheme) {
        for (const QString& path : QIcon::themeSearchPaths()) {
            const QString folder = path + QLatin1String("/hicolor");
            if (!QFileInfo(folder).isDir())
                continue;
            if (folder.startsWith(QLatin1Char(':')) || !style_CacheShowsNone(folder, prefix)
                || style_IndexInherits(folder))
                return false;
        }
    }
    // Icons outside any theme, found by their name alone.
    for (const QString& path : QIcon::fallbackSearchPaths())
        if (!QDir(path).entryList({ prefix + QLatin1Char('*') }, QDir::Files).isEmpty())
            return false;
    return true;
}

}

bool IconThemeLacks(const QString& prefix)
{
    // Asked again for every folder the lists show: the answer stands while the themes Qt
    // reads are the same, as Qt keeps what it read of a theme for the whole run too.
    static QHash<QString, bool> known;
    const QString key = prefix + QLatin1Char('\n') + QIcon::themeName() + QLatin1Char('\n')
        + QIcon::fallbackThemeName() + QLatin1Char('\n') + QIcon::themeSearchPaths().join('\n')
        + QLatin1Char('\n') + QIcon::fallbackSearchPaths().join('\n');
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const bool lacks = style_ThemesLack(prefix);
    known.insert(key, lacks);
    return lacks;
}

TStyle::TStyle(QStyle* base)
    : QProxyStyle(base)
{
}

bool TStyle::IsFusion() const
{
    // What Fusion makes of these is known; another style may make them its own way.
    return baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void TStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (element == PE_FrameGroupBox && IsFusion()) {
        // Kept as Qt keeps its pixmaps, not in a static that would outlive the application.
        const QString key = QStringLiteral("velmora_fusion_groupbox");
        QPixmap frame;
        if (!QPixmapCache::find(key, &frame)) {
            frame = QPixmap::fromImage(style_Image(QStringLiteral("fusion_groupbox.png")));
            QPixmapCache::insert(key, frame);
        }
        if (!frame.isNull()) {
            // Fusion's own drawing: below the title's line, or 3 pixels down with no title.
            constexpr int kTopMargin = 3;
            const auto* box = qobject_cast<const QGroupBox*>(widget);
            const int top = box && !box->isCheckable() && box->title().isEmpty()
                ? kTopMargin
                : std::max(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height())
                    + kTopMargin;
            qDrawBorderPixmap(
                painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), frame);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon TStyle::standardIcon(
    StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    const bool fusion = IsFusion();
    const bool rtl
        = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    QIcon icon;
    if (fusion) {
        switch (which) {
        case SP_DirOpenIcon:
            if (IconThemeLacks(QStringLiteral("folder")))
                icon = style_BuiltIn({ "diropen-16.png" });
            break;
        case SP_DirClosedIcon:
            if (IconThemeLacks(QStringLiteral("folder")))
                icon = style_BuiltIn({ "dirclosed-16.png" });
            break;
        // Unless the theme has them: it is asked for "dialog-ok", and for Cancel
        // "dialog-cancel", then "process-stop".
        case SP_DialogOkButton:
            if (IconThemeLacks(QStringLiteral("dialog")))
                icon = style_DialogButton("ok");
            break;
        case SP_DialogCancelButton:
            if (IconThemeLacks(QStringLiteral("dialog"))
                && IconThemeLacks(QStringLiteral("process")))
                icon = style_DialogButton("cancel");
            break;
        // Every menu bar makes this for the button it shows when its menus do not fit.
        case SP_ToolBarHorizontalExtensionButton:
            if (!rtl)
                icon = style_Late::Make(
                    { "toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png" });
            break;
        default:
            break;
        }
    }
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
}

void InstallStyle()
{
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<TStyle*>(current) || current->name().isEmpty())
        return;
    if (QStyle* base = QStyleFactory::create(current->name()))
        QApplication::setStyle(new TStyle(base));
}
