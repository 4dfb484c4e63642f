/*
 * Builds the buttons, fonts and heading strips that give the notebook's pages one look.
 * MakePageButton passes its button through SetButtonFont, which also serves alone for a button
 * made elsewhere. Object names are set because TPage::Control finds controls by them.
 */
#include "viewer/page_style.h"

#include "platform/widgets/panel.h"
#include "platform/widgets/rz_label.h"

void SetButtonFont(QPushButton* button)
{
    button->setFont(TFont {}.ToQFont());
    // Enter clicks the focused button, as Space does: what people of the old platform press.
    button->setAutoDefault(true);
    // Black only while enabled: a disabled button must still look disabled.
    QPalette p = button->palette();
    // The inactive group is set too, or the text could change colour when the window loses
    // activation.
    p.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    button->setPalette(p);
}

QPushButton* MakePageButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    SetButtonFont(button);
    return button;
}

TFont ArialFont(int height, TColor color, unsigned style)
{
    TFont font;
    font.Name = "Arial";
    font.Height = height;
    font.Style = style;
    font.Color = color;
    return font;
}

TPanel* MakeHeading(QWidget* page, const char* panelName, const char* labelName, const char* text,
    QRect labelGeometry, TRzLabel*& label)
{
    auto* panel = new TPanel(page);
    panel->setObjectName(panelName);
    panel->setGeometry(18, 8, 590, 43);
    // The label is a child of the panel, so labelGeometry counts from the panel's corner, not the
    // page's.
    label = new TRzLabel(panel);
    label->setObjectName(labelName);
    label->setGeometry(labelGeometry);
    label->SetCaption(text);
    label->SetAlignment(DT_CENTER);
    return panel;
}
