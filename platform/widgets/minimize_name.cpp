/*
 * Shortens a path in two stages until a caller's test accepts it: whole leading folders are
 * dropped first, then characters from the end. The pixel-width overload only supplies a test based
 * on font metrics.
 */
#include "platform/widgets/minimize_name.h"

#include <QFontMetrics>
#include <QString>
#include <vector>

std::string MinimizeName(
    const std::string& path, const std::function<bool(const std::string&)>& fits)
{
    if (fits(path))
        return path;
    // "c:\a\b\c" -> root "c:\", parts a, b, c.
    const std::size_t rootEnd = path.size() >= 3 && path[1] == ':' && path[2] == '\\' ? 3 : 0;
    const std::string root = path.substr(0, rootEnd);
    std::vector<std::string> parts;
    std::size_t start = rootEnd;
    // Runs one past the end so the last part is stored too; empty parts from doubled or trailing
    // backslashes are skipped.
    for (std::size_t i = rootEnd; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (i > start)
                parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string shortest = path;
    // "c:\a\b\c" is tried as "c:\...\b\c", then "c:\...\c"; the last part is never dropped.
    for (std::size_t drop = 1; drop < parts.size(); ++drop) {
        std::string candidate = root + "...";
        for (std::size_t i = drop; i < parts.size(); ++i)
            candidate += "\\" + parts[i];
        if (fits(candidate))
            return candidate;
        shortest = candidate;
    }
    // Even the last part alone is too wide: cut it, a whole character at a time.
    QString chars = QString::fromStdString(shortest);
    while (!chars.isEmpty()) {
        // A surrogate pair is removed whole, since half of one has no valid UTF-8 form.
        chars.chop(chars.size() >= 2 && chars.back().isLowSurrogate() ? 2 : 1);
        const std::string cut = chars.toStdString() + "...";
        if (fits(cut))
            return cut;
    }
    // Returned even if the test rejects it.
    return "...";
}

std::string MinimizeName(const std::string& path, const QFontMetrics& metrics, int maxWidth)
{
    return MinimizeName(path, [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text)) <= maxWidth;
    });
}
