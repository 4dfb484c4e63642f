#pragma once
// An SVG document to draw on. The SVG device lives in a module of its own
// (lib/artvane/artvane-svg-writer.so) that brings Qt Svg with it, loaded the first time an SVG
// is written: starting artvane and making thumbnails never load it.

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>

struct SvgModule;

class SvgDocument {
public:
    // An SVG of `size` pixels at 96 per inch, its view box the same size. Throws
    // EInvalidGraphic naming the module when it cannot be loaded.
    SvgDocument(QSize size, const QString& title);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    QPaintDevice* Device() const { return device_; }
    // The whole document, once painting on Device() has ended.
    QByteArray Svg() const;

private:
    const SvgModule& module_;
    QPaintDevice* device_ = nullptr;
};
