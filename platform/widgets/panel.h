#pragma once
// A panel: a face colour inside a raised outer bevel, a border and a lowered inner bevel, with
// an optional centred caption.

#include "platform/graphics/canvas.h"

#include <QWidget>
#include <string>

class TPanel : public QWidget {
public:
    explicit TPanel(QWidget* parent = nullptr);

    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    void SetColor(TColor color);
    void SetFont(const TFont& font);
    // The area inside both bevels and the border.
    TRect InnerRect() const;

    static constexpr int BorderWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
    TColor color_ = clSilver;
    TFont font_;
};
