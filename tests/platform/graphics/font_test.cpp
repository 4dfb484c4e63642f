/*
 * Checks how a TFont becomes a QFont: the conversion between points and height, the meaning of the
 * height's sign, and the family that is asked for. Family checks depend on the fonts installed on
 * the host.
 */
#include "platform/graphics/canvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

// Height is minus the points times 96/72, rounded: 8 points give 10.67, so -11. Size() rounds on
// the way back: 11 pixels are 8.25 points, so 8.
TEST(TFont, SizeAndHeightAt96Dpi)
{
    const struct {
        int points;
        int height;
    } cases[] = { { 8, -11 }, { 9, -12 }, { 10, -13 }, { 12, -16 }, { 24, -32 } };
    for (const auto& c : cases) {
        TFont f;
        f.SetSize(c.points);
        EXPECT_EQ(f.Height, c.height) << c.points << " points";
        EXPECT_EQ(f.Size(), c.points) << "height " << c.height;
    }
}

TEST(TFont, NegativeHeightIsThePixelSizeWithoutAntialiasing)
{
    TFont f;
    f.Name = "Arial";
    f.Height = -13;
    const QFont q = f.ToQFont();
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_TRUE(q.styleStrategy() & QFont::NoAntialias);
    EXPECT_FALSE(q.bold());
}

TEST(TFont, PositiveHeightIsTheCellHeight)
{
    TFont f;
    f.Name = "Arial";
    f.Height = 20;
    // The cell is ascent plus descent, so the pixel size must come out below 20. Whole pixels may
    // miss it by one.
    const int cell = QFontMetrics(f.ToQFont()).height();
    EXPECT_NEAR(cell, 20, 1);
}

TEST(TFont, SystemIsBoldAndOldFacesHaveStandIns)
{
    TFont system;
    EXPECT_TRUE(system.ToQFont().bold());
    for (const char* name : { "Arial", "Times New Roman", "MS Sans Serif" }) {
        TFont f;
        f.Name = name;
        // QFontInfo tells the family Qt really matched, while QFont::family() only repeats the one
        // asked for.
        EXPECT_TRUE(QFontInfo(f.ToQFont()).family().startsWith("Liberation"))
            << name << " became " << QFontInfo(f.ToQFont()).family().toStdString();
    }
}

// A missed family sends Qt through every installed family for each widget that asks: a face
// the host lacks is asked for by an installed substitute, one without any keeps its name.
TEST(TFont, MissingFacesAreAskedForByAnInstalledSubstitute)
{
    for (const char* name : { "Arial", "System", "Times New Roman", "Courier New", "Helv" }) {
        TFont f;
        f.Name = name;
        const QString family = f.ToQFont().family();
        EXPECT_TRUE(QFontDatabase::hasFamily(family))
            << name << " asked for as " << family.toStdString();
        // A face the host does have must not be replaced.
        if (QFontDatabase::hasFamily(name)) {
            EXPECT_EQ(family.toStdString(), name);
        }
    }
    TFont unknown;
    unknown.Name = "No Such Face 7f3a";
    EXPECT_EQ(unknown.ToQFont().family().toStdString(), unknown.Name);
}
