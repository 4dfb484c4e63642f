/*
 * Turns the image of an icon into plain 32-bit ARGB pixels, resizes them and packs them as a PNG,
 * using zlib and the platform's icon and PNG helpers but no Qt. ReadLargestIconImage takes the
 * bytes out of a source and DecodeIconImage sends them to the PNG or the DIB decoder by their
 * signature; ScaleIconPixels and EncodeIconPixels then work on the result. Pixels pass between
 * these steps top row first, as 0xAARRGGBB with colour not multiplied by alpha; only the shrinking
 * filters premultiply, and they undo it before returning. An empty result from a decoder means the
 * image is outside the narrow set of forms handled here or is damaged. No state is kept between
 * calls.
 */
#include "viewer/thumbnail_icon.h"

#include "platform/icons/extract_icon.h"
#include "platform/pictures/icon_directory.h"
#include "platform/pictures/png_writer.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace {

// Icons are at most 256 pixels a side; larger images go to the picture code, whose limits
// are its own.
constexpr int kMaxSide = 1024;

// A full alpha byte over zero colour: opaque black when used alone, and OR-ed onto a pixel it
// forces alpha to 255.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// DIB fields are little-endian. Reading byte by byte works at any alignment; the caller must have
// checked that four bytes are there.
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

// The big-endian counterpart, for PNG lengths, checksums and sizes, with the same need for four
// readable bytes.
std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
        | std::uint32_t(p[3]);
}

std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

// A DIB as icons hold it: a 40-byte header whose height counts the colour bits and the AND
// mask below them, an optional colour table, the bits, the mask. A 32-bit image with alpha
// anywhere needs no mask.
std::optional<IconPixels> DecodeDibIcon(std::span<const std::uint8_t> d)
{
    // The size is tested before the first field is read, and all the fixed header reads below stay
    // within these 40 bytes.
    constexpr std::size_t kHeader = 40;
    if (d.size() < kHeader || Le32(d.data()) != kHeader)
        return std::nullopt;
    const auto width = std::int32_t(Le32(d.data() + 4));
    const auto height = std::int32_t(Le32(d.data() + 8));
    const unsigned bitCount = unsigned(d[14]) | (unsigned(d[15]) << 8);
    const std::uint32_t compression = Le32(d.data() + 16);
    const std::uint32_t colorsUsed = Le32(d.data() + 32);
    // A height of 64 means 32 rows of colour and 32 of mask. Asking for at least 2 leaves one row
    // of each and also turns away negative (top-down) heights, so the row order below can be
    // assumed bottom-up.
    if (width <= 0 || width > kMaxSide || height < 2 || height / 2 > kMaxSide || compression != 0)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    const int w = width;
    const int h = height / 2;

    // Held in 64 bits so that a huge count from the header cannot wrap when multiplied by 4. Zero
    // stands for a full table at the palette depths, 256 entries at 8 bits; at 24 and 32 bits a
    // nonzero count still moves the start of the bits.
    std::uint64_t colours = colorsUsed;
    if (bitCount <= 8 && colours == 0)
        colours = 1u << bitCount;
    if (colours * 4 > d.size() - kHeader)
        return std::nullopt;
    std::vector<std::uint32_t> table(static_cast<std::size_t>(colours));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint8_t* q = d.data() + kHeader + 4 * i;
        table[i] = Argb(255, q[2], q[1], q[0]);
    }
    const std::size_t bitsAt = kHeader + std::size_t(colours) * 4;
    // Rows are padded to 4 bytes, while rowBytes is what the pixels need: 17 pixels at 1 bit take
    // 3 bytes in a stride of 4.
    const std::uint64_t stride = ((std::uint64_t(w) * bitCount + 31) / 32) * 4;
    const std::uint64_t rowBytes = (std::uint64_t(w) * bitCount + 7) / 8;
    const std::size_t remaining = d.size() - bitsAt;
    // The last row may lack its padding, since only its pixel bytes are read.
    if (stride * std::uint64_t(h - 1) + rowBytes > remaining)
        return std::nullopt;
    // Where the mask starts. It is capped at the end of the data because the last row's padding
    // may be absent.
    const std::size_t bitsEnd
        = bitsAt + std::size_t(std::min<std::uint64_t>(stride * std::uint64_t(h), remaining));

    // An index past a short colour table gives opaque black instead of reading beyond the table.
    IconPixels out { w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h)) };
    const auto colour
        = [&](unsigned index) { return index < table.size() ? table[index] : kOpaque; };
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = d.data() + bitsAt + stride * std::uint64_t(y);
        // The bits hold the bottom row first, so stored row 0 lands in output row h - 1.
        std::uint32_t* o = out.argb.data() + std::size_t(h - 1 - y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit of its byte; at 4 bits, likewise, even
                // columns are the high half.
                o[x] = colour((s[x >> 3] >> (7 - (x & 7))) & 1u);
                break;
            case 4:
                o[x] = colour((x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4));
                break;
            case 8:
                o[x] = colour(s[x]);
                break;
            case 24:
                o[x] = Argb(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            default:
                o[x] = Argb(s[4 * x + 3], s[4 * x + 2], s[4 * x + 1], s[4 * x]);
                anyAlpha = anyAlpha || s[4 * x + 3] != 0;
                break;
            }
        }
    }
    // A 32-bit image whose alpha is zero throughout would come out invisible, so it goes on to the
    // mask like the other depths.
    if (bitCount == 32 && anyAlpha)
        return out;
    // One bit a pixel, padded to 4 bytes like the colour rows: 48 pixels take 8 bytes. Here the
    // last row must have its padding too.
    const std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    if (bitsEnd > d.size() || d.size() - bitsEnd < maskStride * std::size_t(h))
        return std::nullopt; // the picture code names the missing mask
    // A set mask bit clears the pixel wholly, colour included; a clear one makes it opaque, which
    // also fills in the zero alpha of a 32-bit image.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = d.data() + bitsEnd + maskStride * std::size_t(h - 1 - y);
        std::uint32_t* o = out.argb.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x)
            o[x] = ((m[x >> 3] >> (7 - (x & 7))) & 1u) ? 0u : (o[x] | kOpaque);
    }
    return out;
}

// PNG's predictor from the left (a), upper (b) and upper-left (c) bytes: whichever is nearest to a
// + b - c. Ties must go to a, then b, or the decoded bytes differ from the encoder's. With 10, 20
// and 15 the estimate is 15, so c is chosen.
std::uint8_t Paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes a row's filter in place, `prev` the row above as decoded (zeros above the first).
bool Unfilter(std::uint8_t filter, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
    std::size_t bpp)
{
    // Bytes are rebuilt left to right because each may depend on the one bpp before it, already
    // decoded. The first bpp bytes have no left neighbour and count it as zero, which reduces
    // Paeth to the byte above. Sums wrap modulo 256, as PNG defines them.
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (std::size_t i = bpp; i < n; ++i)
            cur[i] = std::uint8_t(cur[i] + cur[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            cur[i] = std::uint8_t(cur[i] + prev[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < n; ++i)
            cur[i]
                = std::uint8_t(cur[i] + ((unsigned(i >= bpp ? cur[i - bpp] : 0) + prev[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < bpp; ++i)
            cur[i] = std::uint8_t(cur[i] + prev[i]);
        for (std::size_t i = bpp; i < n; ++i)
            cur[i] = std::uint8_t(cur[i] + Paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        return true;
    default:
        return false;
    }
}

// A PNG of 8-bit RGB or RGBA, not interlaced, every chunk whole and its checksum right; other
// PNGs (palettes, grey, 16 bits, transparency chunks, interlacing) are the picture code's.
std::optional<IconPixels> DecodePngIcon(std::span<const std::uint8_t> d)
{
    if (d.size() < kPngSignature.size()
        || !std::equal(kPngSignature.begin(), kPngSignature.end(), d.begin()))
        return std::nullopt;
    std::size_t at = kPngSignature.size();
    int w = 0;
    int h = 0;
    unsigned channels = 0;
    std::vector<std::uint8_t> raw;
    z_stream z {};
    bool started = false;
    bool ended = false; // the zlib stream
    bool idatDone = false; // a chunk other than IDAT came after the IDATs
    bool iend = false;
    std::size_t filled = 0;
    // Once `started` is set, an exit from the chunk loop has to go through here, or zlib's state
    // leaks.
    const auto fail = [&]() -> std::optional<IconPixels> {
        if (started)
            inflateEnd(&z);
        return std::nullopt;
    };
    while (!iend) {
        // A chunk is 12 bytes plus its data: length, type and checksum, 4 each. Comparing the
        // length with what remains, rather than adding it to `at`, avoids overflow and keeps `at`
        // within the data.
        if (d.size() - at < 12)
            return fail();
        const std::uint32_t length = Be32(d.data() + at);
        if (length > d.size() - at - 12)
            return fail();
        const std::uint8_t* type = d.data() + at + 4;
        const std::uint8_t* data = type + 4;
        const std::uint32_t crc = Be32(data + length);
        // The checksum covers the type and the data but not the length field.
        if (crc != std::uint32_t(crc32(0, type, uInt(length + 4))))
            return fail();
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const bool first = at == kPngSignature.size();
        at += 12 + std::size_t(length);
        // Rejects both a file that does not open with IHDR and a second IHDR later, so the buffer
        // and the zlib stream are set up once.
        if (first != (name == "IHDR"))
            return fail();
        if (name == "IHDR") {
            if (length != 13)
                return fail();
            const std::uint32_t width = Be32(data);
            const std::uint32_t height = Be32(data + 4);
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || data[8] != 8
                || (data[9] != 2 && data[9] != 6) || data[10] != 0 || data[11] != 0
                || data[12] != 0)
                return fail();
            w = int(width);
            h = int(height);
            channels = data[9] == 6 ? 4 : 3;
            // Each row is preceded by its filter byte: 32 x 32 RGBA takes 32 * (1 + 128) = 4128
            // bytes. The side limit checked above bounds this allocation.
            raw.resize(std::size_t(h) * (1 + std::size_t(w) * channels));
            // Returns directly on failure, as there is no zlib state to free yet.
            if (inflateInit(&z) != Z_OK)
                return std::nullopt;
            started = true;
        } else if (name == "IDAT") {
            if (idatDone || ended)
                return fail();
            // The cast is for zlib's non-const field; inflate only reads its input.
            z.next_in = const_cast<Bytef*>(data);
            z.avail_in = length;
            // The IDAT chunks form one zlib stream, so `z` and `filled` carry over from chunk to
            // chunk and a row may be split between two.
            while (z.avail_in > 0) {
                z.next_out = raw.data() + filled;
                z.avail_out = uInt(raw.size() - filled);
                const int rc = inflate(&z, Z_NO_FLUSH);
                filled = raw.size() - z.avail_out;
                if (rc == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                // A full buffer with input left over means more pixel data than the header's size
                // allows.
                if (rc != Z_OK || (z.avail_out == 0 && z.avail_in > 0))
                    return fail();
            }
            if (ended && z.avail_in > 0)
                return fail();
        } else if (name == "IEND") {
            iend = true;
        } else if (name == "tRNS" || name == "PLTE" || !(type[0] & 0x20)) {
            // In a chunk type, a first letter without bit 0x20 (a capital) marks a chunk a decoder
            // must understand.
            return fail(); // transparency, a palette or a critical chunk not known here
        } else if (filled > 0 || ended) {
            idatDone = true;
        }
    }
    if (!started)
        return std::nullopt;
    inflateEnd(&z);
    // Too few rows or a stream cut short are refused here, so the loop below reads only bytes that
    // inflate wrote.
    if (!ended || filled != raw.size())
        return std::nullopt;

    const std::size_t rowBytes = std::size_t(w) * channels;
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::uint8_t* prev = zeros.data();
    IconPixels out { w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h)) };
    // Rows are unfiltered within `raw`, top to bottom, since each needs the one above already
    // decoded; `prev` points at that row.
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = raw.data() + std::size_t(y) * (rowBytes + 1);
        std::uint8_t* cur = row + 1;
        if (!Unfilter(row[0], cur, prev, rowBytes, channels))
            return std::nullopt;
        std::uint32_t* o = out.argb.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = cur + std::size_t(x) * channels;
            o[x] = Argb(channels == 4 ? p[3] : 255, p[0], p[1], p[2]);
        }
        prev = cur;
    }
    return out;
}

// x * a / 255, rounded, as the premultiplied pixels of the picture code are made.
std::uint32_t Premultiply(std::uint32_t p)
{
    // For example, 200 at alpha 128 gives 100.
    const std::uint32_t a = p >> 24;
    const auto ch = [&](int shift) {
        const std::uint32_t t = ((p >> shift) & 0xFF) * a;
        return ((t + (t >> 8) + 0x80) >> 8) << shift;
    };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

// Back to plain colour, rounded. Alpha 0 holds no colour and would divide by zero, so it returns
// 0. The round trip can lose a little: 100 at alpha 128 gives 199, where 200 went in.
std::uint32_t Unpremultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 255 || a == 0)
        return a == 0 ? 0 : p;
    const auto ch = [&](int shift) {
        return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

// a weighted (256 - t) : t, per channel, as the picture code filters.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, unsigned t)
{
    // t runs from 0 to 255, so 0 gives `a` exactly, while `b` is approached but not reached. The
    // result is cut, not rounded: 100 and 200 at t = 128 give 150.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 0xFF) * (256 - t) + ((b >> shift) & 0xFF) * t) >> 8) << shift;
    return out;
}

// For each output column (or row) the input ones it covers and by how much, in units of
// 1 / (in * out) of the whole: output i covers input [i * in, (i + 1) * in) in units where
// each input pixel spans `out`.
struct Span {
    // The input pixel that weights[0] belongs to; the following weights are for the pixels after
    // it.
    int first = 0;
    std::vector<std::uint32_t> weights;
};

// Reducing 5 pixels to 2 gives weights 2, 2, 1 from pixel 0 and 1, 2, 2 from pixel 2: the middle
// pixel is shared. The weights of each output add up to `in`, which the averaging in
// ScaleIconPixels relies on for its divisor.
std::vector<Span> Coverage(int in, int out)
{
    std::vector<Span> spans(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        const std::uint64_t lo = std::uint64_t(i) * std::uint64_t(in);
        const std::uint64_t hi = lo + std::uint64_t(in);
        Span& s = spans[std::size_t(i)];
        s.first = int(lo / std::uint64_t(out));
        for (std::uint64_t k = std::uint64_t(s.first); k * std::uint64_t(out) < hi; ++k) {
            const std::uint64_t from = std::max(lo, k * std::uint64_t(out));
            const std::uint64_t to = std::min(hi, (k + 1) * std::uint64_t(out));
            s.weights.push_back(std::uint32_t(to - from));
        }
    }
    return spans;
}

} // namespace

std::optional<IconPixels> DecodeIconImage(std::span<const std::uint8_t> image)
{
    // The size test must come first, as the comparison reads the whole signature. The two forms
    // cannot be confused: a DIB accepted here starts with the number 40.
    if (image.size() >= kPngSignature.size()
        && std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin()))
        return DecodePngIcon(image);
    return DecodeDibIcon(image);
}

std::optional<IconPixels> ReadLargestIconImage(binary::Source& source)
{
    // Sources that are not icon files or modules stop here, before an image is looked for.
    if (DetectIconFileKind(source) == IconFileKind::Unknown)
        return std::nullopt;
    const auto bytes = ReadIconImage(source, 0, nullptr, IconImagePick::Largest);
    if (!bytes)
        return std::nullopt;
    return DecodeIconImage(*bytes);
}

// Expects a positive width and height, which it divides by, and an image with at least one pixel.
IconPixels ScaleIconPixels(const IconPixels& image, int width, int height)
{
    const int sw = image.width;
    const int sh = image.height;
    if (width == sw && height == sh)
        return image;
    IconPixels out { width, height, std::vector<std::uint32_t>(std::size_t(width) * height) };
    // Enlarging copies whole pixels and mixes none, so it needs no premultiplying. From 16 to 32
    // the step is 32768, and columns 0 and 1 both take input 0, columns 2 and 3 input 1.
    if (width >= sw && height >= sh) {
        // The nearest pixel to each one's centre, in the picture code's 16.16 fixed point.
        const auto step = [](int in, int n) { return std::uint64_t(65536.0 * in / n); };
        const std::uint64_t ix = step(sw, width);
        const std::uint64_t iy = step(sh, height);
        for (int y = 0; y < height; ++y) {
            const int sy = std::min(sh - 1, int((std::uint64_t(y) * iy + iy / 2) >> 16));
            const std::uint32_t* s = image.argb.data() + std::size_t(sy) * std::size_t(sw);
            std::uint32_t* o = out.argb.data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                o[x] = s[std::min(sw - 1, int((std::uint64_t(x) * ix + ix / 2) >> 16))];
        }
        return out;
    }
    // Mixing plain colours would let the hidden colour of transparent pixels tint the edges;
    // premultiplied, each pixel counts by its alpha.
    std::vector<std::uint32_t> pm(image.argb.size());
    std::transform(image.argb.begin(), image.argb.end(), pm.begin(), Premultiply);
    // To half the size or more the picture code filters between the four nearest pixels;
    // below half it averages all the pixels each one covers.
    if (width * 2 >= sw && height * 2 >= sh) {
        // Gives the two neighbouring input indexes and the second one's weight out of 256. From 4
        // to 2, output 0 yields pixels 0 and 1 at weight 128, an even mix. The clamps repeat the
        // edge pixel where a neighbour would fall outside, as at index -1 when one side grows
        // while the other shrinks.
        const auto sample = [](int i, int in, int n) {
            // The centre of output pixel i in input pixels, less half a pixel, in 16.16.
            const std::int64_t f = ((2 * std::int64_t(i) + 1) * in * 65536) / (2 * n) - 32768;
            const int first = int(f >> 16);
            return std::array<int, 3> { std::clamp(first, 0, in - 1),
                std::clamp(first + 1, 0, in - 1), int((f & 0xFFFF) >> 8) };
        };
        for (int y = 0; y < height; ++y) {
            const auto [y1, y2, dy] = sample(y, sh, height);
            const std::uint32_t* top = pm.data() + std::size_t(y1) * std::size_t(sw);
            const std::uint32_t* bottom = pm.data() + std::size_t(y2) * std::size_t(sw);
            for (int x = 0; x < width; ++x) {
                const auto [x1, x2, dx] = sample(x, sw, width);
                // Mixes along the two rows first, then between them; alpha is filtered like the
                // colours.
                const std::uint32_t upper = Blend(top[x1], top[x2], unsigned(dx));
                const std::uint32_t lower = Blend(bottom[x1], bottom[x2], unsigned(dx));
                out.argb[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                    = Unpremultiply(Blend(upper, lower, unsigned(dy)));
            }
        }
        return out;
    }
    const std::vector<Span> cols = Coverage(sw, width);
    const std::vector<Span> rows = Coverage(sh, height);
    // Row weights add up to sh and column weights to sw, so their products add up to sw * sh:
    // dividing by it keeps a uniform area's value and each channel within 255.
    const std::uint64_t whole = std::uint64_t(sw) * std::uint64_t(sh);
    for (int y = 0; y < height; ++y) {
        const Span& ry = rows[std::size_t(y)];
        for (int x = 0; x < width; ++x) {
            const Span& cx = cols[std::size_t(x)];
            std::uint64_t sum[4] = {};
            for (std::size_t j = 0; j < ry.weights.size(); ++j) {
                const std::uint32_t* s
                    = pm.data() + (std::size_t(ry.first) + j) * std::size_t(sw) + cx.first;
                for (std::size_t i = 0; i < cx.weights.size(); ++i) {
                    // A pixel's share is the product of its row and column weights, so partly
                    // covered edge pixels count in part. The sums are 64-bit because 255 * sw * sh
                    // can outgrow 32 bits for large images.
                    const std::uint64_t wgt = std::uint64_t(ry.weights[j]) * cx.weights[i];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += ((s[i] >> (8 * c)) & 0xFF) * wgt;
                }
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= std::uint32_t(sum[c] / whole) << (8 * c);
            out.argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] = Unpremultiply(p);
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeIconPixels(const IconPixels& image, int level)
{
    // Hands the encoder row y as R, G, B, A bytes, four a pixel. Alpha goes out unmultiplied, as
    // PNG stores it, so the pixels need no conversion.
    const auto row = [&](int y, std::uint8_t* out) {
        const std::uint32_t* in = image.argb.data() + std::size_t(y) * std::size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            *out++ = std::uint8_t(in[x] >> 16);
            *out++ = std::uint8_t(in[x] >> 8);
            *out++ = std::uint8_t(in[x]);
            *out++ = std::uint8_t(in[x] >> 24);
        }
    };
    return EncodePngRows(image.width, image.height, true, row, level);
}
