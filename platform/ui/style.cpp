#include "platform/ui/style.h"

#include "platform/ui/icon_theme_cache.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <initializer_list>

namespace {

// The common style's own images, as Fusion makes these icons of them.
constexpr const char* kBuiltInFolder = ":/qt-project.org/styles/commonstyle/images/";

// The icon of the built-in images `files`, each read as a PNG and nothing else; a null icon
// when one is missing (another Qt keeps them elsewhere: the style makes the icon then).
QIcon style_BuiltIn(std::initializer_list<const char*> files)
{
    QIcon icon;
    for (const char* file : files) {
        QImageReader reader(QString::fromLatin1(kBuiltInFolder) + QLatin1String(file), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The style's icon made without asking the icon theme: Fusion asks it only while the
// application follows the desktop's settings.
QIcon style_WithoutTheme(const QStyle& base, QStyle::StandardPixmap which,
    const QStyleOption* option, const QWidget* widget)
{
    const bool aware = QGuiApplication::desktopSettingsAware();
    QGuiApplication::setDesktopSettingsAware(false);
    QIcon icon = base.standardIcon(which, option, widget);
    QGuiApplication::setDesktopSettingsAware(aware);
    return icon;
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

QIcon TStyle::standardIcon(
    StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    // What Fusion makes of these is known; another style may make them its own way.
    const bool fusion
        = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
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
        // Fusion's own images, which it makes into icons of sizes they are not quite; it is
        // only kept from the theme, which asks for "dialog-ok", and for Cancel
        // "dialog-cancel", then "process-stop".
        case SP_DialogOkButton:
        case SP_DialogCancelButton:
            if (IconThemeLacks(QStringLiteral("dialog"))
                && (which == SP_DialogOkButton || IconThemeLacks(QStringLiteral("process"))))
                icon = style_WithoutTheme(*baseStyle(), which, option, widget);
            break;
        // Every menu bar makes this for the button it shows when its menus do not fit.
        case SP_ToolBarHorizontalExtensionButton:
            if (!rtl)
                icon = style_BuiltIn(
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
