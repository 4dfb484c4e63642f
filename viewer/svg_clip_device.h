#pragma once
// An SVG paint device that keeps clipping. Qt's SVG generator (6.4) drops every clip, so a
// clipped metafile would come out with its shapes running past their clip. This device hands
// each draw, unclipped, to a generator of its own for every stretch of drawing under one
// clip, and puts the stretches together, each in a group under an SVG clip path of its clip.
// Shapes, text and images stay what they were.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class SvgClipEngine;

class SvgClipDevice : public QPaintDevice {
public:
    // An SVG of `size` pixels at 96 per inch, its view box the same size.
    SvgClipDevice(QSize size, QString title);
    ~SvgClipDevice() override;

    QPaintEngine* paintEngine() const override;
    // The whole document, once painting has ended.
    QByteArray Svg() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class SvgClipEngine;
    QSize size_;
    QString title_;
    QByteArray svg_;
    std::unique_ptr<SvgClipEngine> engine_;
};
