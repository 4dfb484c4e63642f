#pragma once
// A 3-D text label: the caption drawn over a light highlight offset up-left and a dark shadow
// offset down-right (raised), or the other way round (recessed). Silver bold Arial of height
// -29 unless told otherwise; the background is left to the parent.

#include "platform/graphics/canvas.h"

#include <QWidget>
#include <string>

enum class TTextStyle { tsNone, tsRaised, tsRecessed };

class TRzLabel : public QWidget {
public:
    explicit TRzLabel(QWidget* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TTextStyle TextStyle() const { return style_; }
    void SetTextStyle(TTextStyle style);
    // DT_LEFT, DT_CENTER or DT_RIGHT.
    void SetAlignment(unsigned alignment);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    TColor HighlightColor = clBtnHighlight;
    TColor ShadowColor = clBtnShadow;

    // Where the face, the highlight and the shadow are drawn for a text box at `face`.
    struct Layers {
        TRect highlight, shadow, face;
    };
    Layers LayersFor(const TRect& face) const;
    // The font the caption is drawn in: Font(), made smaller where the face installed in its
    // place is too wide for the label, so the caption is never cut.
    TFont FittedFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
    TTextStyle style_ = TTextStyle::tsRaised;
    unsigned alignment_ = DT_CENTER;
    TFont font_;
};
