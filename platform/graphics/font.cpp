#include "platform/graphics/canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdlib>
#include <mutex>

namespace {
// MulDiv of the old API: rounds half away from zero.
int font_MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) * 2 + c) / (2LL * c);
    return int(p < 0 ? -q : q);
}

// Faces of the old desktop that the host lacks, mapped to metric-compatible or close ones.
void font_InstallSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList sans = { "Liberation Sans", "DejaVu Sans" };
        QFont::insertSubstitutions("System", sans);
        QFont::insertSubstitutions("MS Sans Serif", sans);
        QFont::insertSubstitutions("Helv", sans);
        QFont::insertSubstitutions("Arial", sans);
        QFont::insertSubstitutions("Small Fonts", sans);
        QFont::insertSubstitutions("Times New Roman", { "Liberation Serif", "DejaVu Serif" });
        QFont::insertSubstitutions("MS Serif", { "Liberation Serif", "DejaVu Serif" });
        QFont::insertSubstitutions("Tms Rmn", { "Liberation Serif", "DejaVu Serif" });
        QFont::insertSubstitutions("Courier New", { "Liberation Mono", "DejaVu Sans Mono" });
        QFont::insertSubstitutions("Courier", { "Liberation Mono", "DejaVu Sans Mono" });
        QFont::insertSubstitutions("Fixedsys", { "Liberation Mono", "DejaVu Sans Mono" });
    });
}

// The family Qt is asked for: the face itself when it is installed, else its first installed
// substitute. Qt finds that substitute too, but only after a missed family has sent it
// through every installed family (twice over, fallbacks against the collection), which with
// thousands of fonts is most of the start-up; so each name is resolved once, here.
QString font_Family(const std::string& name)
{
    const QString family = QString::fromStdString(name);
    // The font database needs a GUI application; without one Qt resolves as it always did.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return family;
    static std::mutex mutex;
    static QSet<QString> installed;
    static QHash<QString, QString> resolved;
    const std::lock_guard lock(mutex);
    if (const auto it = resolved.constFind(family); it != resolved.constEnd())
        return *it;
    if (installed.isEmpty())
        for (const QString& f : QFontDatabase::families()) {
            installed.insert(f.toCaseFolded());
            // "Liberation Sans [foundry]" when two foundries offer the face.
            if (const qsizetype foundry = f.indexOf(QLatin1String(" ["));
                foundry > 0 && f.endsWith(QChar(']')))
                installed.insert(f.left(foundry).toCaseFolded());
        }
    QString use = family;
    if (!installed.contains(family.toCaseFolded()))
        for (const QString& substitute : QFont::substitutes(family))
            if (installed.contains(substitute.toCaseFolded())) {
                use = substitute;
                break;
            }
    resolved.insert(family, use);
    return use;
}
}

int TFont::Size() const
{
    return -font_MulDiv(Height, 72, kScreenPixelsPerInch);
}

void TFont::SetSize(int points)
{
    Height = -font_MulDiv(points, kScreenPixelsPerInch, 72);
}

QFont TFont::ToQFont() const
{
    font_InstallSubstitutions();
    QFont f(font_Family(Name));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    f.setHintingPreference(QFont::PreferFullHinting);
    // The old "System" face was a bold proportional font.
    const bool bold = (Style & fsBold) != 0 || Name == "System";
    f.setBold(bold);
    f.setItalic((Style & fsItalic) != 0);
    f.setUnderline((Style & fsUnderline) != 0);
    f.setStrikeOut((Style & fsStrikeOut) != 0);

    if (Height < 0) {
        f.setPixelSize(-Height);
    } else if (Height == 0) {
        f.setPixelSize(13);
    } else {
        // A positive height is the cell (ascent + descent); scale the em to fit it.
        f.setPixelSize(Height);
        const int cell = QFontMetrics(f).height();
        if (cell > 0 && cell != Height)
            f.setPixelSize(std::max(1, font_MulDiv(Height, Height, cell)));
    }
    return f;
}
