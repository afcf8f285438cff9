// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Draws the installer's artwork: single-colour UI glyphs, the product icon in the sizes each
// OS wants (PNG, ICO, ICNS) and the sidebar banner. Run through make_assets; the outputs are
// committed so a build needs none of this.

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The palette shared by the glyph-free artwork: the shades run from the darkest ground to the
// light violet accent, plus two blues.
const QColor shade0("#1F1926");
const QColor shade1("#30273B");
const QColor shade2("#423551");
const QColor shade3("#B9A1D6");
const QColor blue1("#0073ad");
const QColor blue3("#00c0ff");

// Glyph coordinates in draw_glyphs assume this 128-pixel square; stroke is the default pen width,
// which some glyphs widen.
constexpr int glyph_size = 128;
constexpr double stroke = 11.0;

QImage blank(int width, int height)
{
    // Premultiplied ARGB filled with transparency, so only painted pixels carry alpha.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A write failure ends the tool with status 1 and the path on standard error.
void save(const QImage &image, const QString &path, const char *format = "PNG", int quality = -1)
{
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Every glyph is white strokes on a transparent ground; the application tints them.
void glyph(const QString &path, const std::function<void(QPainter &)> &draw)
{
    QImage image = blank(glyph_size, glyph_size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    save(image, path);
}

// Draws a filled triangle whose tip points along angle_degrees: back runs length units against
// that direction and side is perpendicular at 0.75 of it. Example: angle 0, length 16 gives back
// (16, 0) and side (0, 12), so the corners are tip, tip + (-16, 12) and tip + (-16, -12), a head
// 24 wide and 16 deep. With y pointing down, positive angles turn clockwise on screen.
void arrow_head(QPainter &painter, QPointF tip, double angle_degrees, double length)
{
    const double a = qDegreesToRadians(angle_degrees);
    const QPointF back(std::cos(a) * length, std::sin(a) * length);
    const QPointF side(-back.y() * 0.75, back.x() * 0.75);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - back + side);
    head.lineTo(tip - back - side);
    head.closeSubpath();
    painter.save();
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(head);
    painter.restore();
}

// Eight points alternate between the outer and inner radius every 45 degrees, starting at -90
// degrees, which is straight up in y-down coordinates, so the star has four tips. Example: centre
// (92, 36) with outer 26 puts the first tip at (92, 10).
QPainterPath star(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        const double a = qDegreesToRadians(-90.0 + i * 45.0);
        const QPointF point = centre + QPointF(std::cos(a) * radius, std::sin(a) * radius);
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void draw_glyphs(const QString &dir)
{
    glyph(dir + "/install.png", [](QPainter &p) {
        p.drawLine(QPointF(64, 16), QPointF(64, 76));
        p.drawPolyline(QPolygonF({QPointF(40, 54), QPointF(64, 78), QPointF(88, 54)}));
        p.drawPolyline(
            QPolygonF({QPointF(20, 84), QPointF(20, 108), QPointF(108, 108), QPointF(108, 84)}));
    });
    glyph(dir + "/update.png", [](QPainter &p) {
        // The ring of radius 40 around (64, 64) is two 150-degree arcs (Qt arc angles are in
        // sixteenths of a degree), leaving 30-degree gaps from 0 to 30 and from 180 to 210
        // degrees. One head sits at 25 degrees and the other at the point opposite it through the
        // centre, 205 degrees, and their directions, 80 and -100, differ by 180, so the two arrows
        // chase each other round the ring.
        const QRectF ring(24, 24, 80, 80);
        p.drawArc(ring, 30 * 16, 150 * 16);
        p.drawArc(ring, 210 * 16, 150 * 16);
        arrow_head(p,
                   QPointF(64 + 40 * std::cos(qDegreesToRadians(25.0)),
                           64 - 40 * std::sin(qDegreesToRadians(25.0))),
                   80, 16);
        arrow_head(p,
                   QPointF(64 - 40 * std::cos(qDegreesToRadians(25.0)),
                           64 + 40 * std::sin(qDegreesToRadians(25.0))),
                   -100, 16);
    });
    glyph(dir + "/trash.png", [](QPainter &p) {
        p.drawLine(QPointF(22, 34), QPointF(106, 34));
        p.drawPolyline(
            QPolygonF({QPointF(50, 34), QPointF(50, 20), QPointF(78, 20), QPointF(78, 34)}));
        QPainterPath bin;
        bin.moveTo(32, 34);
        bin.lineTo(38, 110);
        bin.lineTo(90, 110);
        bin.lineTo(96, 34);
        p.drawPath(bin);
        // The bin's two inner ribs use a thinner 7-pixel pen and lean slightly towards each other,
        // following the tapered sides.
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(54, 50), QPointF(55, 94));
        p.drawLine(QPointF(74, 50), QPointF(73, 94));
    });
    glyph(dir + "/apply.png", [](QPainter &p) {
        p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(22, 66), QPointF(52, 96), QPointF(106, 34)}));
    });
    glyph(dir + "/cancel.png", [](QPainter &p) {
        p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 30), QPointF(98, 98));
        p.drawLine(QPointF(98, 30), QPointF(30, 98));
    });
    glyph(dir + "/search.png", [](QPainter &p) {
        p.drawEllipse(QRectF(18, 18, 66, 66));
        p.setPen(QPen(Qt::white, 15, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(76, 76), QPointF(108, 108));
    });
    glyph(dir + "/error.png", [](QPainter &p) {
        p.drawEllipse(QRectF(14, 14, 100, 100));
        p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(64, 38), QPointF(64, 72));
        p.drawPoint(QPointF(64, 92));
    });
    glyph(dir + "/vesk_magic.png", [](QPainter &p) {
        p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 106), QPointF(78, 50));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(star(QPointF(92, 36), 26, 8));
        p.drawPath(star(QPointF(44, 30), 13, 4));
        p.drawPath(star(QPointF(104, 86), 11, 3.5));
    });
}

// The product mark: a violet tile with a restored "frame" and a spark of light.
QImage product_icon(int size)
{
    // Everything is drawn in a 256-unit space scaled to the requested size, so every size shows
    // the same design; at 16 pixels the scale is 0.0625 and a 14-unit stroke is under one pixel
    // wide.
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    const QRectF tile(8, 8, 240, 240);
    QLinearGradient ground(tile.topLeft(), tile.bottomRight());
    ground.setColorAt(0, shade2);
    ground.setColorAt(1, shade0);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(tile, 52, 52);

    // The glow is drawn as the same rounded tile, so it never spills past the tile's corners; its
    // colour is shade3's components, from alpha 90 at the centre to 0 at radius 110.
    QRadialGradient glow(QPointF(128, 118), 110);
    glow.setColorAt(0, QColor(185, 161, 214, 90));
    glow.setColorAt(1, QColor(185, 161, 214, 0));
    p.setBrush(glow);
    p.drawRoundedRect(tile, 52, 52);

    // The picture frame, its lower right corner "restored" in the accent colour.
    p.setBrush(Qt::NoBrush);
    // The violet part runs along the top from x 150 to the left edge, down it and along the bottom
    // to x 106; the blue part runs from x 150 on the bottom to the right edge and up to y 106.
    // That leaves a gap in the bottom edge and the top right corner open, where the large star at
    // (190, 66) sits.
    p.setPen(QPen(shade3, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(
        QPolygonF({QPointF(150, 62), QPointF(62, 62), QPointF(62, 194), QPointF(106, 194)}));
    p.setPen(QPen(blue3, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(150, 194), QPointF(194, 194), QPointF(194, 106)}));

    // Mountains inside the frame.
    QPainterPath hills;
    hills.moveTo(84, 172);
    hills.lineTo(116, 128);
    hills.lineTo(136, 152);
    hills.lineTo(152, 136);
    hills.lineTo(174, 172);
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    QLinearGradient hill_colour(QPointF(84, 128), QPointF(174, 172));
    hill_colour.setColorAt(0, shade3);
    hill_colour.setColorAt(1, blue1.lighter(140));
    p.setBrush(hill_colour);
    p.drawPath(hills);

    // The spark.
    p.setBrush(Qt::white);
    p.drawPath(star(QPointF(190, 66), 30, 8));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawPath(star(QPointF(160, 100), 10, 3));
    p.end();
    return image;
}

// Encodes to PNG in memory, so the ICO and ICNS writers know each image's byte length before
// writing the offsets and lengths that precede it.
QByteArray png_bytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Little-endian writers serve the ICO format, the big-endian one ICNS.
void put32le(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16le(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32be(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// ICO with PNG-compressed images (Windows Vista and later, windres, Qt's reader).
void write_ico(const QString &path, const QList<int> &sizes)
{
    QList<QByteArray> images;
    for (int size : sizes)
        images.append(png_bytes(product_icon(size)));
    // Header: reserved 0, type 1 for an icon, then the image count. A directory of 16-byte entries
    // follows and the data starts after it: for six sizes, 6 + 16 * 6 = 102, and each later offset
    // adds the previous image's length.
    QByteArray out;
    put16le(out, 0);
    put16le(out, 1);
    put16le(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        // The directory keeps width and height in one byte each, with 0 standing for 256.
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16le(out, 1); // planes
        put16le(out, 32); // bits per pixel
        put32le(out, quint32(images[i].size()));
        put32le(out, offset);
        offset += quint32(images[i].size());
    }
    // Images are appended in the same order as the directory entries, so each offset points at its
    // own image.
    for (const QByteArray &image : images)
        out.append(image);
    QFile file(path);
    // A failed open or short write ends the tool with status 1.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        std::exit(1);
}

// ICNS with PNG entries: icp4 16, icp5 32, icp6 64, ic07 128, ic08 256, ic09 512.
void write_icns(const QString &path)
{
    const QList<QPair<const char *, int>> entries {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                                   {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    QByteArray body;
    // Each entry is its four-letter type, a big-endian length that counts its own eight header
    // bytes, then the PNG; a 1000-byte PNG gives a length of 1008.
    for (const auto &[type, size] : entries) {
        const QByteArray png = png_bytes(product_icon(size));
        body.append(type, 4);
        put32be(body, quint32(png.size() + 8));
        body.append(png);
    }
    // The file header is the "icns" tag and the whole file's length, its own eight bytes included.
    QByteArray out("icns");
    put32be(out, quint32(body.size() + 8));
    out.append(body);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        std::exit(1);
}

// The banner's size in pixels; the banner painters place their elements as fractions or offsets of
// it.
constexpr int banner_width = 342;
constexpr int banner_height = 685;

// The dark ground with a soft light from the upper right and a blue glow below.
void paint_banner_ground(QPainter &p, const QRect &area)
{
    QLinearGradient ground(QPointF(0, 0), QPointF(banner_width * 0.4, banner_height));
    ground.setColorAt(0, shade1);
    ground.setColorAt(0.55, shade0);
    ground.setColorAt(1, QColor("#17121d"));
    p.fillRect(area, ground);

    // The light is centred at (290.7, 123.3) with radius 260 and the blue glow, blue1's
    // components, at (34.2, 561.7) with radius 240; both fade to alpha 0, so each tints only its
    // own corner over the linear ground.
    QRadialGradient light(QPointF(banner_width * 0.85, banner_height * 0.18), 260);
    light.setColorAt(0, QColor(185, 161, 214, 70));
    light.setColorAt(1, QColor(185, 161, 214, 0));
    p.fillRect(area, light);
    QRadialGradient accent(QPointF(banner_width * 0.1, banner_height * 0.82), 240);
    accent.setColorAt(0, QColor(0, 115, 173, 70));
    accent.setColorAt(1, QColor(0, 115, 173, 0));
    p.fillRect(area, accent);
}

// One of the photo frames stacked behind the front one, tilted by angle.
void paint_back_frame(QPainter &p, QPointF centre, double angle, const QColor &edge,
                      double alpha_fill)
{
    p.save();
    // Translating before rotating turns the frame about its own centre; the 190 by 240 rounded
    // rectangle is centred on the origin, the same shape as the front photo.
    p.translate(centre);
    p.rotate(angle);
    QColor fill = shade2;
    fill.setAlphaF(alpha_fill);
    p.setBrush(fill);
    p.setPen(QPen(edge, 3));
    p.drawRoundedRect(QRectF(-95, -120, 190, 240), 14, 14);
    p.restore();
}

// The front photo, "restored": hills, a sun, and the blue restoration sweep with sparks.
void paint_front_photo(QPainter &p)
{
    p.save();
    // The photo is centred at (171, 262) and turned 2 degrees anticlockwise on screen. The blue
    // sweep runs from x -110 to 110, past the photo's edges at -95 and 95, with a star at its
    // right end.
    p.translate(banner_width * 0.5, 262);
    p.rotate(-2);
    QLinearGradient photo(QPointF(-85, -110), QPointF(85, 110));
    photo.setColorAt(0, QColor("#3b3049"));
    photo.setColorAt(1, QColor("#241d2d"));
    p.setBrush(photo);
    p.setPen(QPen(shade3, 3));
    p.drawRoundedRect(QRectF(-95, -120, 190, 240), 14, 14);
    QPainterPath hills;
    hills.moveTo(-75, 80);
    hills.lineTo(-25, 5);
    hills.lineTo(10, 45);
    hills.lineTo(35, 20);
    hills.lineTo(75, 80);
    hills.closeSubpath();
    QLinearGradient hill_colour(QPointF(-75, 0), QPointF(75, 80));
    hill_colour.setColorAt(0, shade3);
    hill_colour.setColorAt(1, QColor("#0099d5"));
    p.setPen(Qt::NoPen);
    p.setBrush(hill_colour);
    p.drawPath(hills);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QPointF(40, -55), 16, 16);
    p.setPen(QPen(blue3, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-110, -20), QPointF(110, -70));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(star(QPointF(110, -70), 16, 4));
    p.drawPath(star(QPointF(-70, -92), 8, 2.5));
    p.restore();
}

// The product's name with its underline, the tagline and the maker.
void paint_banner_texts(QPainter &p, const QString &font_family)
{
    QFont title(font_family);
    title.setPixelSize(44);
    title.setWeight(QFont::DemiBold);
    title.setLetterSpacing(QFont::PercentageSpacing, 102);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title's box spans y 450 to 510 across the full width; the underline at y 518 is 56
    // pixels wide, from x 143 to 199, and the maker's box starts 44 pixels above the bottom, at y
    // 641.
    p.drawText(QRectF(0, 450, banner_width, 60), Qt::AlignHCenter | Qt::AlignVCenter, "Pictoriva");
    p.setPen(QPen(blue1, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(banner_width / 2.0 - 28, 518), QPointF(banner_width / 2.0 + 28, 518));
    QFont tagline(font_family);
    tagline.setPixelSize(15);
    tagline.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(tagline);
    p.setPen(shade3);
    p.drawText(QRectF(0, 532, banner_width, 24), Qt::AlignHCenter, "IMAGE RESTORATION");
    QFont maker(font_family);
    maker.setPixelSize(12);
    p.setFont(maker);
    p.setPen(QColor(185, 161, 214, 150));
    p.drawText(QRectF(0, banner_height - 44, banner_width, 20), Qt::AlignHCenter, "by Quorvantis");
}

// The sidebar banner: stacked photo frames, the front one "restored", over the product's name.
void draw_banner(const QString &path, const QString &font_family)
{
    // RGB32 has no alpha, matching the JPEG output, and the ground covers every pixel. Layers are
    // painted back to front: ground, the two tilted frames, the front photo, then the texts, and
    // the result is saved as JPEG at quality 92.
    QImage image(banner_width, banner_height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint_banner_ground(p, image.rect());
    paint_back_frame(p, QPointF(banner_width * 0.55, 250), -11, QColor(185, 161, 214, 70), 0.35);
    paint_back_frame(p, QPointF(banner_width * 0.5, 258), 6, QColor(185, 161, 214, 110), 0.5);
    paint_front_photo(p);
    paint_banner_texts(p, font_family);
    p.end();
    save(image, path, "JPG", 92);
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication must exist before fonts are registered and text is drawn. A wrong argument
    // count exits with 2 and a font that cannot be loaded with 1; the font is read from the given
    // directory's fonts folder and every output goes into its icons folder.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_assets <vesk/assets/ui>\n");
        return 2;
    }
    const QString ui = QString::fromLocal8Bit(argv[1]);
    const int font = QFontDatabase::addApplicationFont(ui + "/fonts/open_sans.ttf");
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    if (families.isEmpty()) {
        std::fprintf(stderr, "cannot load the font\n");
        return 1;
    }
    const QString icons = ui + "/icons";
    draw_glyphs(icons);
    save(product_icon(256), icons + "/qilm.png");
    // The ICO holds six sizes from 256 down to 16; the separate PNG is the 256-pixel icon alone.
    write_ico(icons + "/qilm.ico", {256, 128, 64, 48, 32, 16});
    write_icns(icons + "/qilm.icns");
    draw_banner(icons + "/vesk_banner.jpg", families.first());
    return 0;
}
