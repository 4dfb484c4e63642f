#include "viewer/svg_clip_device.h"

#include <QBuffer>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// "M x y L x y C ..." of a path, in the document's own units.
QString svgclip_PathData(const QPainterPath& path)
{
    QString d;
    const auto number = [](qreal v) { return QString::number(v, 'g', 7); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            d += QStringLiteral("M%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::LineToElement) {
            d += QStringLiteral("L%1 %2 ").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6 ")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(to.x),
                         number(to.y));
            i += 2;
        }
    }
    return d.trimmed();
}

} // namespace

// The engine the outer painter draws on: it declares every feature but raster operations
// (which an SVG cannot keep), so the painter hands over each primitive with its logical
// coordinates, and forwards it with the painter's whole state to the stretch's generator.
class SvgClipEngine : public QPaintEngine {
public:
    explicit SvgClipEngine(SvgClipDevice& device)
        : QPaintEngine(QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures)
            & ~QPaintEngine::PaintEngineFeatures(QPaintEngine::RasterOpModes))
        , device_(device)
    {
    }

    bool begin(QPaintDevice*) override
    {
        stretches_.clear();
        return true;
    }

    bool end() override
    {
        Finish();
        if (stretches_.empty()) {
            Start(std::nullopt);
            Finish();
        }
        device_.svg_ = Assemble();
        stretches_.clear();
        return true;
    }

    void updateState(const QPaintEngineState&) override { }

    void drawPath(const QPainterPath& path) override
    {
        Outlined(Inner(), [&](QPainter& p) { p.drawPath(path); });
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Outlined(Inner(), [&](QPainter& p) {
            if (mode == PolylineMode)
                p.drawPolyline(points, count);
            else
                p.drawPolygon(
                    points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        });
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        Inner().drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
        Qt::ImageConversionFlags flags) override
    {
        Inner().drawImage(r, image, sr, flags);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override
    {
        Inner().drawTiledPixmap(r, pm, s);
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        Inner().drawTextItem(p, ti);
    }

    Type type() const override { return QPaintEngine::User; }

private:
    // Our bitmaps draw a one-pixel line on whole coordinate x over the pixel from x to x + 1,
    // as GDI does; a vector line on x lies half on either side and comes out grey over two
    // pixels. Such outlines move half a pixel right and down, so the SVG at its own size shows
    // what the bitmap shows. Wider lines are filled outlines in the bitmap too, centred on
    // their coordinates, and fills cover the same pixels either way: they stay where they are.
    template <class Draw> static void Outlined(QPainter& p, Draw draw)
    {
        const QPen pen = p.pen();
        const QTransform& m = p.transform();
        const double width = pen.isCosmetic()
            ? std::max(1.0, pen.widthF())
            : pen.widthF() * std::sqrt(std::abs(m.m11() * m.m22() - m.m12() * m.m21()));
        if (pen.style() == Qt::NoPen || width > 1.5) {
            draw(p);
            return;
        }
        const QBrush brush = p.brush();
        const QTransform transform = p.transform();
        if (brush.style() != Qt::NoBrush) {
            p.setPen(Qt::NoPen);
            draw(p);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
        }
        p.setTransform(transform * QTransform::fromTranslate(0.5, 0.5));
        draw(p);
        p.setTransform(transform);
        p.setBrush(brush);
    }

    struct Stretch {
        std::optional<QPainterPath> clip; // in the document's units; none: unclipped
        QByteArray svg;
    };

    // The generator's painter for the clip now in force, with the outer painter's state.
    QPainter& Inner()
    {
        const QPainter* outer = painter();
        std::optional<QPainterPath> clip;
        if (outer->hasClipping())
            clip = outer->combinedTransform().map(outer->clipPath());
        if (!inner_ || clip != clip_) {
            Finish();
            Start(clip);
        }
        QPainter& p = *inner_;
        // The generator writes a new group for every change it is told of: tell it only of
        // real ones.
        if (p.transform() != outer->combinedTransform())
            p.setTransform(outer->combinedTransform());
        if (p.pen() != outer->pen())
            p.setPen(outer->pen());
        if (p.brush() != outer->brush())
            p.setBrush(outer->brush());
        if (p.brushOrigin() != outer->brushOrigin())
            p.setBrushOrigin(outer->brushOrigin());
        if (p.font() != outer->font())
            p.setFont(outer->font());
        if (p.background() != outer->background())
            p.setBackground(outer->background());
        if (p.backgroundMode() != outer->backgroundMode())
            p.setBackgroundMode(outer->backgroundMode());
        if (p.opacity() != outer->opacity())
            p.setOpacity(outer->opacity());
        if (p.renderHints() != outer->renderHints())
            p.setRenderHints(outer->renderHints(), true);
        return p;
    }

    void Start(const std::optional<QPainterPath>& clip)
    {
        buffer_ = std::make_unique<QBuffer>();
        buffer_->open(QIODevice::WriteOnly);
        generator_ = std::make_unique<QSvgGenerator>();
        generator_->setOutputDevice(buffer_.get());
        generator_->setSize(device_.size_);
        generator_->setViewBox(QRect(QPoint(0, 0), device_.size_));
        generator_->setResolution(96);
        generator_->setTitle(device_.title_);
        inner_ = std::make_unique<QPainter>(generator_.get());
        clip_ = clip;
    }

    void Finish()
    {
        if (!inner_)
            return;
        inner_->end();
        stretches_.push_back({ clip_, buffer_->data() });
        inner_.reset();
        generator_.reset();
        buffer_.reset();
    }

    // The first stretch's head (the <svg> element, title, description), then each stretch's
    // drawing, a clipped one in a group under its clip path. Ids the generator gives (to
    // gradients) start again in every stretch, so each stretch's get a prefix of its own.
    QByteArray Assemble() const
    {
        const QByteArray& first = stretches_.front().svg;
        const qsizetype headEnd = first.indexOf("</defs>");
        QByteArray out = first.left(headEnd < 0 ? 0 : headEnd + 7) + '\n';
        // Clip paths are SVG 1.1, not of the tiny profile the generator names.
        out.replace(R"(version="1.2" baseProfile="tiny")", R"(version="1.1")");
        for (std::size_t i = 0; i < stretches_.size(); ++i) {
            const QByteArray& svg = stretches_[i].svg;
            const qsizetype from = svg.indexOf("</defs>");
            const qsizetype to = svg.lastIndexOf("</svg>");
            if (from < 0 || to < from)
                continue;
            QString body = QString::fromUtf8(svg.mid(from + 7, to - from - 7));
            const QString prefix = QStringLiteral("s%1_").arg(i);
            body.replace(QRegularExpression(QStringLiteral(R"((\bid="|url\(#|href="#))")),
                QStringLiteral("\\1") + prefix);
            const auto& clip = stretches_[i].clip;
            if (!clip) {
                out += body.toUtf8();
                continue;
            }
            const QString id = QStringLiteral("clip%1").arg(i);
            out += QStringLiteral("<defs><clipPath id=\"%1\"><path d=\"%2\" clip-rule=\"%3\"/>"
                                  "</clipPath></defs>\n<g clip-path=\"url(#%1)\">")
                       .arg(id, svgclip_PathData(*clip),
                           clip->fillRule() == Qt::WindingFill ? QStringLiteral("nonzero")
                                                               : QStringLiteral("evenodd"))
                       .toUtf8();
            out += body.toUtf8();
            out += "</g>\n";
        }
        out += "</svg>\n";
        return out;
    }

    SvgClipDevice& device_;
    std::vector<Stretch> stretches_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QSvgGenerator> generator_;
    std::unique_ptr<QPainter> inner_;
    std::optional<QPainterPath> clip_;
};

SvgClipDevice::SvgClipDevice(QSize size, QString title)
    : size_(size)
    , title_(std::move(title))
    , engine_(std::make_unique<SvgClipEngine>(*this))
{
}

SvgClipDevice::~SvgClipDevice() = default;

QPaintEngine* SvgClipDevice::paintEngine() const
{
    return engine_.get();
}

QByteArray SvgClipDevice::Svg() const
{
    return svg_;
}

int SvgClipDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        return qRound(size_.width() * 25.4 / 96);
    case PdmHeightMM:
        return qRound(size_.height() * 25.4 / 96);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
