/*
 * Draws a caption up to three times at one-pixel offsets to give it depth, and exposes it to
 * assistive tools as static text. paintEvent takes the font from FittedFont and the positions from
 * LayersFor, then paints the face last so it covers the other two. The setters only store and
 * repaint, except that a new caption is also announced to accessibility clients.
 */
#include "platform/widgets/rz_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <cstdlib>
#include <mutex>

namespace {

// A heading as assistive tools see it: static text named by its caption.
class rzlabel_Accessible : public QAccessibleWidget {
public:
    explicit rzlabel_Accessible(TRzLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QString::fromStdString(static_cast<TRzLabel*>(widget())->Caption());
        return QAccessibleWidget::text(t);
    }
};

// The class name is ignored because TRzLabel has no Q_OBJECT and so reports its base's name; the
// cast finds the real type. Null leaves other objects to the remaining factories.
QAccessibleInterface* rzlabel_AccessibleFactory(const QString&, QObject* object)
{
    if (auto* label = dynamic_cast<TRzLabel*>(object))
        return new rzlabel_Accessible(label);
    return nullptr;
}

TRect rzlabel_Offset(const TRect& r, int dx, int dy)
{
    return { r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy };
}

}

TRzLabel::TRzLabel(QWidget* parent)
    : QWidget(parent)
{
    font_.Name = "Arial";
    font_.Height = -29;
    font_.Style = fsBold;
    font_.Color = clSilver;
    setAttribute(Qt::WA_TranslucentBackground);
    // The factory serves the whole process, so only the first label installs it.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(rzlabel_AccessibleFactory); });
}

void TRzLabel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
    // Tells assistive tools to ask again for the name, which text() reads from Caption().
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TRzLabel::SetTextStyle(TTextStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    update();
}

void TRzLabel::SetAlignment(unsigned alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    update();
}

void TRzLabel::SetFont(const TFont& font)
{
    font_ = font;
    update();
}

TRzLabel::Layers TRzLabel::LayersFor(const TRect& face) const
{
    switch (style_) {
    case TTextStyle::tsRaised:
        // In a 100x30 label the face is (1, 1, 99, 29), so the highlight is (0, 0, 98, 28) and the
        // shadow (2, 2, 100, 30), both just inside.
        return { rzlabel_Offset(face, -1, -1), rzlabel_Offset(face, 1, 1), face };
    case TTextStyle::tsRecessed:
        return { rzlabel_Offset(face, 1, 1), rzlabel_Offset(face, -1, -1), face };
    case TTextStyle::tsNone:
        break;
    }
    return { face, face, face };
}

TFont TRzLabel::FittedFont() const
{
    // Both offsets stay inside the label: the text has its width less two pixels.
    const int room = width() - 2;
    const QString text = QString::fromStdString(caption_);
    TFont font = font_;
    // Height may be negative or positive, so each step moves it towards zero: -29, -28 and so on.
    // The loop stops at a magnitude of 6 even if the text is still too wide.
    while (QFontMetrics(font.ToQFont()).horizontalAdvance(text) > room && std::abs(font.Height) > 6)
        font.Height += font.Height < 0 ? 1 : -1;
    return font;
}

QSize TRzLabel::sizeHint() const
{
    // Measures the set font, not the fitted one, which depends on the current width. The two extra
    // pixels leave room for the offsets.
    const QFontMetrics fm(font_.ToQFont());
    return { fm.horizontalAdvance(QString::fromStdString(caption_)) + 2, fm.height() + 2 };
}

void TRzLabel::paintEvent(QPaintEvent*)
{
    TCanvas canvas(this);
    const TFont font = FittedFont();
    canvas.Font = font;
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The text box, one pixel in from the edges so both offsets stay inside the label.
    const TRect face = Rect(1, 1, width() - 1, height() - 1);
    const unsigned flags = alignment_ | DT_SINGLELINE | DT_NOPREFIX;
    const Layers layers = LayersFor(face);
    if (style_ != TTextStyle::tsNone) {
        TRect r = layers.highlight;
        canvas.Font.Color = HighlightColor;
        canvas.DrawText(caption_, r, flags);
        r = layers.shadow;
        canvas.Font.Color = ShadowColor;
        canvas.DrawText(caption_, r, flags);
    }
    TRect r = layers.face;
    canvas.Font.Color = font.Color;
    canvas.DrawText(caption_, r, flags);
}
