#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

// Q_INIT_RESOURCE declares its initialiser at the enclosing scope, so not in a namespace.
static void backdrop_InitResources()
{
    Q_INIT_RESOURCE(backdrop);
}

namespace {

int Level(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

// Mean difference between column (or row) a and b of the image.
double Step(const QImage& image, bool columns, int a, int b)
{
    const int n = columns ? image.height() : image.width();
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        const QRgb p = columns ? image.pixel(a, i) : image.pixel(i, a);
        const QRgb q = columns ? image.pixel(b, i) : image.pixel(i, b);
        sum += std::abs(Level(p) - Level(q));
    }
    return double(sum) / n;
}

TEST(Backdrop, TilesMeetWithoutASeam)
{
    backdrop_InitResources();
    const QImage tile(":/viewer/backdrop.bmp");
    ASSERT_EQ(tile.size(), QSize(640, 480));
    EXPECT_EQ(tile.colorCount(), 65);
    // Where one tile meets the next, the picture changes no more than between two
    // neighbouring lines inside it.
    const int w = tile.width();
    const int h = tile.height();
    EXPECT_LE(Step(tile, true, w - 1, 0), 2 * Step(tile, true, w / 2, w / 2 + 1) + 2);
    EXPECT_LE(Step(tile, false, h - 1, 0), 2 * Step(tile, false, h / 2, h / 2 + 1) + 2);
}

} // namespace
