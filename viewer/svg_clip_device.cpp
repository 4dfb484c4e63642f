#include "viewer/svg_clip_device.h"

#include "viewer/vector_device_metric.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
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

// A clip as the rectangles it is made of, rows of equal spans joined into one rectangle: a
// region made row by row from a path becomes the few boxes it is, not a staircase of steps.
QString svgclip_RegionData(const QRegion& region)
{
    struct Band {
        int top, bottom;
        std::vector<std::pair<int, int>> spans; // left, right (exclusive)
    };
    std::vector<Band> bands;
    for (const QRect& r : region) {
        if (bands.empty() || bands.back().top != r.top() || bands.back().bottom != r.bottom() + 1)
            bands.push_back({ r.top(), r.bottom() + 1, {} });
        bands.back().spans.emplace_back(r.left(), r.right() + 1);
    }
    std::vector<Band> joined;
    for (Band& b : bands) {
        if (!joined.empty() && joined.back().bottom == b.top && joined.back().spans == b.spans)
            joined.back().bottom = b.bottom;
        else
            joined.push_back(std::move(b));
    }
    QString d;
    for (const Band& b : joined)
        for (const auto& [left, right] : b.spans)
            d += QStringLiteral("M%1 %2H%3V%4H%1Z").arg(left).arg(b.top).arg(right).arg(b.bottom);
    return d;
}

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
        FlushText();
        Finish();
        // The document's head comes from a generator's stretch: there is one even when
        // everything was written here.
        if (std::none_of(
                stretches_.begin(), stretches_.end(), [](const Stretch& s) { return !s.own; })) {
            Start(std::nullopt);
            Finish();
        }
        device_.svg_ = Assemble();
        stretches_.clear();
        return true;
    }

    // The painter hands each clip over with the transform it was given under, and on a
    // restore hands the kept ones over again after a NoClip.
    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath)) {
            const Qt::ClipOperation op = state.clipOperation();
            if (op == Qt::NoClip) {
                clipState_.clear();
            } else {
                ClipPart part = (dirty & QPaintEngine::DirtyClipRegion)
                    ? MapClip(state.clipRegion(), state.transform())
                    : ClipPart { std::nullopt, state.transform().map(state.clipPath()) };
                if (op == Qt::ReplaceClip)
                    clipState_.clear();
                if (clipState_.empty() || !(clipState_.back() == part))
                    clipState_.push_back(std::move(part));
            }
        }
        if (dirty & QPaintEngine::DirtyClipEnabled)
            clipEnabled_ = state.isClipEnabled();
    }

    void drawPath(const QPainterPath& path) override
    {
        TextureFill(path);
        Outlined(Inner(), [&](QPainter& p) { p.drawPath(path); });
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (mode != PolylineMode) {
            QPainterPath shape;
            shape.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
            shape.closeSubpath();
            shape.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            TextureFill(shape);
        }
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
        const QPainter* outer = painter();
        const QPen pen = outer->pen();
        const QString chars = ti.text();
        if (pen.style() == Qt::NoPen || chars.isEmpty())
            return;
        if (pen.brush().style() != Qt::SolidPattern) {
            GeneratorText(p, ti);
            return;
        }
        // A narrowed or widened face is the plain one scaled across, as the bitmap draws it:
        // the scale goes into the run's transform and the positions are divided by it.
        QFont font = ti.font();
        const int stretch = font.stretch();
        const double across = stretch == 0 || stretch == 100 ? 1.0 : stretch / 100.0;
        font.setStretch(100);
        QTransform transform = outer->combinedTransform();
        if (across != 1)
            transform = QTransform::fromScale(across, 1) * transform;
        const std::optional<Clip> clip = CurrentClip();
        QColor color = pen.color();
        color.setAlphaF(float(color.alphaF() * outer->opacity()));
        if (!text_ || text_->clip != clip || text_->transform != transform || text_->font != font
            || text_->color != color) {
            FlushText();
            text_ = TextRun { clip, transform, font, color, {}, {} };
        }
        QString piece = chars;
        // Control characters and halves of pairs are not XML; they draw nothing.
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i].isHighSurrogate() && i + 1 < piece.size() && piece[i + 1].isLowSurrogate())
                ++i;
            else if (piece[i].unicode() < 0x20 || piece[i].isSurrogate())
                piece[i] = QChar(' ');
        }
        text_->pieces.push_back(std::move(piece));
        text_->at.emplace_back(p.x() / across, p.y());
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

    // The generator's own text, for a pen that is not one colour.
    void GeneratorText(const QPointF& p, const QTextItem& ti)
    {
        QPainter& inner = Inner();
        const int stretch = ti.font().stretch();
        if (stretch == 0 || stretch == 100) {
            inner.drawTextItem(p, ti);
            return;
        }
        QFont plain = ti.font();
        plain.setStretch(100);
        const QTransform t = inner.transform();
        inner.setTransform(QTransform::fromTranslate(-p.x(), -p.y())
            * QTransform::fromScale(stretch / 100.0, 1) * QTransform::fromTranslate(p.x(), p.y())
            * t);
        inner.setFont(plain);
        inner.drawText(p, ti.text());
        inner.setTransform(t);
    }

    // One clip the painter was given, in the document's units: the players clip by regions of
    // whole pixels, which stay regions; a clip made otherwise, or turned by the transform, is a
    // path.
    struct ClipPart {
        std::optional<QRegion> region;
        QPainterPath path;
        bool operator==(const ClipPart& o) const
        {
            return region ? o.region && *region == *o.region : !o.region && path == o.path;
        }
        QString Data() const
        {
            return region ? svgclip_RegionData(*region) : svgclip_PathData(path);
        }
        Qt::FillRule Rule() const { return region ? Qt::WindingFill : path.fillRule(); }
    };
    // The clip in force: what is inside all its parts, each written once as a clip path and
    // nested, so a page's clip is shared by the text boxes clipped inside it.
    using Clip = std::vector<ClipPart>;

    struct Stretch {
        std::optional<Clip> clip; // none: unclipped
        QByteArray svg;
        bool own = false; // written here, not by a generator: kept as it is
    };

    // Characters drawn one by one under the same transform, face, colour and clip, written
    // as one text element: the generator would write an element and a group for each.
    struct TextRun {
        std::optional<Clip> clip;
        QTransform transform;
        QFont font;
        QColor color;
        std::vector<QString> pieces; // what each draw wrote
        std::vector<QPointF> at; // where, in the run's own units
    };

    static QString Number(double v) { return QString::number(v, 'g', 7); }

    // A piece starts where the one before it ends in the face's own layout unless it was
    // placed elsewhere: there a text element of its own begins at its position, the run's
    // elements in one group that gives their transform, colour and face. Renderers differ on
    // lists of positions and on spans (librsvg takes a list's first alone, Qt a span's
    // position not at all), while every one places a text element.
    void FlushText()
    {
        if (!text_)
            return;
        const TextRun run = std::move(*text_);
        text_.reset();
        const QTransform& t = run.transform;
        const QFont& f = run.font;
        // Made only for a run of several pieces: a face's metrics cost a look-up of it.
        std::optional<QFontMetricsF> metrics;
        const double slack = 0.1 / std::max(1e-9, std::hypot(t.m11(), t.m12()));
        const QString size = f.pixelSize() == -1 ? Number(f.pointSizeF() * 96 / 72)
                                                 : QString::number(f.pixelSize());
        QString svg = QStringLiteral("<g transform=\"matrix(%1,%2,%3,%4,%5,%6)\" fill=\"%7\"")
                          .arg(Number(t.m11()), Number(t.m12()), Number(t.m21()), Number(t.m22()),
                              Number(t.dx()), Number(t.dy()), run.color.name());
        if (run.color.alpha() != 255)
            svg += QStringLiteral(" fill-opacity=\"%1\"").arg(Number(run.color.alphaF()));
        svg += QStringLiteral(" stroke=\"none\" xml:space=\"preserve\" font-family=\"%1\" "
                              "font-size=\"%2\" font-weight=\"%3\" font-style=\"%4\">")
                   .arg(f.family().toHtmlEscaped(), size, QString::number(f.weight()),
                       f.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
        const auto open = [&](QPointF at) {
            svg += QStringLiteral("<text x=\"%1\"").arg(Number(at.x()));
            if (at.y() != 0)
                svg += QStringLiteral(" y=\"%1\"").arg(Number(at.y()));
            svg += '>';
        };
        open(run.at.front());
        svg += run.pieces.front().toHtmlEscaped();
        double x = run.at.front().x(); // where the renderer puts the next piece
        for (std::size_t i = 1; i < run.pieces.size(); ++i) {
            const QString& piece = run.pieces[i];
            // The advance of the piece before in front of this one, kerning included.
            if (!metrics)
                metrics.emplace(f);
            x += metrics->horizontalAdvance(run.pieces[i - 1] + piece)
                - metrics->horizontalAdvance(piece);
            if (run.at[i].y() != run.at[i - 1].y() || std::abs(run.at[i].x() - x) > slack) {
                svg += QStringLiteral("</text>");
                open(run.at[i]);
                x = run.at[i].x();
            }
            svg += piece.toHtmlEscaped();
        }
        svg += QStringLiteral("</text></g>\n");
        Finish();
        stretches_.push_back({ run.clip, svg.toUtf8(), true });
    }

    std::optional<Clip> CurrentClip() const
    {
        const QPainter* outer = painter();
        if (outer->hasClipping() && clipEnabled_ && !clipState_.empty())
            return clipState_;
        return std::nullopt;
    }

    // The generator fills with a texture brush's colour alone: the texture becomes a pattern
    // of its image here, placed as the painter tiles it, and the shape is filled with that;
    // the painter's brush is then left out of the generator's drawing of the shape.
    void TextureFill(const QPainterPath& path)
    {
        const QPainter* outer = painter();
        const QBrush brush = outer->brush();
        if (brush.style() != Qt::TexturePattern)
            return;
        const QImage tile = brush.textureImage();
        if (tile.isNull())
            return;
        QString id = textures_.value(tile.cacheKey());
        QString defs;
        if (id.isEmpty()) {
            id = QStringLiteral("texture%1").arg(textures_.size());
            textures_.insert(tile.cacheKey(), id);
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            tile.save(&png, "PNG");
            defs = QStringLiteral("<defs><pattern id=\"%1\" width=\"%2\" height=\"%3\" "
                                  "patternUnits=\"userSpaceOnUse\"><image width=\"%2\" "
                                  "height=\"%3\" xlink:href=\"data:image/png;base64,%4\"/>"
                                  "</pattern></defs>\n")
                       .arg(id)
                       .arg(tile.width())
                       .arg(tile.height())
                       .arg(QString::fromLatin1(png.data().toBase64()));
        }
        // The painter tiles from the brush origin, in the document's units.
        const QTransform m = outer->combinedTransform();
        const QPointF origin = m.map(outer->brushOrigin());
        const QString fill
            = QStringLiteral("<path d=\"%1\" fill=\"url(#%2)\" fill-rule=\"%3\" stroke=\"none\" "
                             "transform=\"translate(%4 %5)\"/>\n")
                  .arg(svgclip_PathData(m.map(path).translated(-origin)), id,
                      path.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero")
                                                         : QStringLiteral("evenodd"))
                  .arg(origin.x())
                  .arg(origin.y());
        const std::optional<Clip> clip = CurrentClip();
        FlushText();
        Finish();
        stretches_.push_back({ clip, (defs + fill).toUtf8(), true });
        Inner().setBrush(Qt::NoBrush);
    }

    static ClipPart MapClip(const QRegion& region, const QTransform& t)
    {
        if (t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx())
            && t.dy() == std::trunc(t.dy()))
            return { region.translated(int(t.dx()), int(t.dy())), {} };
        QPainterPath path;
        path.addRegion(region);
        return { std::nullopt, t.map(path) };
    }

    // The generator's painter for the clip now in force, with the outer painter's state.
    QPainter& Inner()
    {
        FlushText();
        const QPainter* outer = painter();
        const std::optional<Clip> clip = CurrentClip();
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

    void Start(const std::optional<Clip>& clip)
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

    // The nested groups of a clip's parts, and the clip paths of the parts not written yet.
    struct ClipGroups {
        QString defs, open, close;
    };
    // The ids of the clip paths written, by their data, and the parts met last: most
    // stretches are under one of the few clips before them, whose data is not made again.
    struct ClipIds {
        QHash<QString, QString> byData;
        std::vector<std::pair<ClipPart, QString>> recent;
    };
    static ClipGroups Groups(const std::optional<Clip>& clip, ClipIds& ids)
    {
        ClipGroups groups;
        if (!clip)
            return groups;
        for (const ClipPart& part : *clip) {
            const auto known = std::find_if(ids.recent.begin(), ids.recent.end(),
                [&](const std::pair<ClipPart, QString>& r) { return r.first == part; });
            QString id;
            if (known != ids.recent.end()) {
                id = known->second;
            } else {
                const QString data = part.Data();
                id = ids.byData.value(data);
                if (id.isEmpty()) {
                    id = QStringLiteral("clip%1").arg(ids.byData.size());
                    ids.byData.insert(data, id);
                    groups.defs
                        += QStringLiteral(
                            "<clipPath id=\"%1\"><path d=\"%2\" clip-rule=\"%3\"/></clipPath>")
                               .arg(id, data,
                                   part.Rule() == Qt::WindingFill ? QStringLiteral("nonzero")
                                                                  : QStringLiteral("evenodd"));
                }
                constexpr std::size_t kRecent = 8;
                if (ids.recent.size() == kRecent)
                    ids.recent.erase(ids.recent.begin());
                ids.recent.emplace_back(part, id);
            }
            groups.open += QStringLiteral("<g clip-path=\"url(#%1)\">").arg(id);
            groups.close += QStringLiteral("</g>");
        }
        return groups;
    }

    // The first stretch's head (the <svg> element, title, description), then each stretch's
    // drawing, a clipped one in a group under its clip path. What the generator defines for a
    // stretch (gradients, hatch and texture patterns) goes before its drawing. Ids the
    // generator gives start again in every stretch, so each stretch's get a prefix of its own.
    // Stretches under the same clip share one clip path.
    QByteArray Assemble() const
    {
        const QByteArray& first
            = std::find_if(stretches_.begin(), stretches_.end(), [](const Stretch& s) {
                  return !s.own;
              })->svg;
        const qsizetype headEnd = first.indexOf("<defs>");
        QByteArray out = first.left(headEnd < 0 ? 0 : headEnd);
        // Clip paths are SVG 1.1, not of the tiny profile the generator names.
        out.replace(R"(version="1.2" baseProfile="tiny")", R"(version="1.1")");
        const QRegularExpression ids(QStringLiteral(R"((\bid="|url\(#|href="#))"));
        ClipIds clipIds;
        // Stretches in a row under one clip share its group.
        const std::optional<Clip>* openClip = nullptr;
        QByteArray close;
        const auto write
            = [&](const Stretch& stretch, const QString& defs, const QByteArray& body) {
                  const bool same = openClip && *openClip == stretch.clip;
                  const ClipGroups groups = same ? ClipGroups() : Groups(stretch.clip, clipIds);
                  if (!same)
                      out += close;
                  if (!defs.isEmpty() || !groups.defs.isEmpty())
                      out += ("<defs>" + defs + groups.defs + "</defs>\n").toUtf8();
                  if (!same) {
                      out += groups.open.toUtf8();
                      close = groups.close.toUtf8() + '\n';
                      openClip = &stretch.clip;
                  }
                  out += body;
              };
        for (std::size_t i = 0; i < stretches_.size(); ++i) {
            const QByteArray& svg = stretches_[i].svg;
            if (stretches_[i].own) {
                write(stretches_[i], QString(), svg);
                continue;
            }
            const qsizetype defsFrom = svg.indexOf("<defs>");
            const qsizetype from = svg.indexOf("</defs>");
            const qsizetype to = svg.lastIndexOf("</svg>");
            if (defsFrom < 0 || from < defsFrom || to < from)
                continue;
            const QString prefix = QStringLiteral("\\1s%1_").arg(i);
            QString defs = QString::fromUtf8(svg.mid(defsFrom + 6, from - defsFrom - 6)).trimmed();
            defs.replace(ids, prefix);
            QString body = QString::fromUtf8(svg.mid(from + 7, to - from - 7));
            body.replace(ids, prefix);
            write(stretches_[i], defs, body.toUtf8());
        }
        out += close;
        out += "</svg>\n";
        return out;
    }

    SvgClipDevice& device_;
    std::vector<Stretch> stretches_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QSvgGenerator> generator_;
    std::unique_ptr<QPainter> inner_;
    std::optional<Clip> clip_;
    Clip clipState_;
    bool clipEnabled_ = true;
    QHash<qint64, QString> textures_; // the pattern made of each texture
    std::optional<TextRun> text_; // characters waiting to be written together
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
    return VectorDeviceMetric(metric, size_);
}
