// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// What the installer's window asks of Qt's code, timed in a Windows build of Qt: the page's
// background gradients, antialiased rounded shapes and arcs, text in the window's sizes, the
// banner scaled smoothly, and the licence's Markdown laid out and drawn. Prints the median
// milliseconds of each part over the rounds (argument 1, 15 by default), one "<part> <ms>" line
// each, for bench/windows_qt/run-benchmark to compare two builds of Qt.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The canvas is 1200 by 685 pixels; scale_banner fills a third of its width, 400 pixels, at full
// height.
constexpr int width = 1200;
constexpr int height = 685;

// Every part paints onto the same canvas, so each round draws over whatever the previous round or
// part left there.
struct Inputs
{
    QImage banner;
    QString markdown;
    QImage canvas;
};

void draw_shapes(Inputs &inputs)
{
    QImage &canvas = inputs.canvas;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height);
    background.setColorAt(0, QColor(0x1b, 0x1d, 0x3a));
    background.setColorAt(1, QColor(0x3a, 0x2d, 0x6b));
    painter.fillRect(canvas.rect(), background);
    // The 24 cards sit in 6 columns and 4 rows: card 23 is column 5, row 3, at x 995 and y 520, so
    // its box ends at 1175 by 660, inside the canvas.
    for (int card = 0; card < 24; ++card) {
        const QRectF box(20 + (card % 6) * 195, 40 + (card / 6) * 160, 180, 140);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        QRadialGradient glow(box.center(), 120);
        glow.setColorAt(0, QColor(120, 110, 255, 200));
        glow.setColorAt(1, QColor(40, 30, 90, 120));
        painter.fillPath(path, glow);
        painter.setPen(QPen(QColor(230, 225, 255), 2));
        painter.drawPath(path);
        // Qt gives arc angles in sixteenths of a degree: each card starts 10 degrees further round
        // and spans 270 degrees, inside an 80 by 80 box inset from the card.
        painter.drawArc(box.adjusted(50, 30, -50, -30), card * 160, 270 * 16);
    }
}

void draw_text(Inputs &inputs)
{
    QPainter painter(&inputs.canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    const QString line = QStringLiteral(
        "Install Pictoriva on this computer - Installationsort w\u00e4hlen - \u30a4\u30f3\u30b9"
        "\u30c8\u30fc\u30eb");
    // Pixel sizes are size + 4 (13, 15, 18, 26), and rows step by size + 14, so the largest size's
    // twelfth row lands at y 426.
    for (int size : {9, 11, 14, 22}) {
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(size + 4);
        painter.setFont(font);
        for (int row = 0; row < 12; ++row)
            painter.drawText(QPointF(10 + size, 30 + row * (size + 14)), line);
    }
}

void scale_banner(Inputs &inputs)
{
    QPainter painter(&inputs.canvas);
    // scaled() builds a new 400 by 685 image from the 2400 by 1370 source on every call, so the
    // smooth scaling itself is timed each round.
    painter.drawImage(
        QPointF(0, 0),
        inputs.banner.scaled(width / 3, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void lay_out_licence(Inputs &inputs)
{
    // A fresh document each call means the Markdown is parsed and laid out again in every timed
    // round, not only drawn.
    QTextDocument document;
    document.setMarkdown(inputs.markdown);
    document.setTextWidth(760);
    QPainter painter(&inputs.canvas);
    document.drawContents(&painter, QRectF(0, 0, 760, height));
}

QString licence_text()
{
    QString text = QStringLiteral("# End User License Agreement\n\n");
    // Forty sections, each with six repeats of one sentence and a two-item list, give the layout a
    // long text.
    for (int section = 1; section <= 40; ++section) {
        text += QStringLiteral("## %1. Section\n\n").arg(section);
        text += QStringLiteral("The **Licensee** may install and use the *Software* on the "
                               "computers it owns, subject to the terms below. ")
                    .repeated(6);
        text += QStringLiteral("\n\n- first condition\n- second condition\n\n");
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // A round count of zero, a negative one or a non-number is raised to one, so the median below
    // always has a sample.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    Inputs inputs {QImage(2400, 1370, QImage::Format_ARGB32_Premultiplied), licence_text(),
                   QImage(width, height, QImage::Format_ARGB32_Premultiplied)};
    {
        // The painter is closed at the end of this block, before scale_banner reads the banner.
        QPainter painter(&inputs.banner);
        QLinearGradient gradient(0, 0, 2400, 1370);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::magenta);
        painter.fillRect(inputs.banner.rect(), gradient);
    }
    using Part = void (*)(Inputs &);
    const std::pair<const char *, Part> parts[] = {
        {"shapes", draw_shapes},
        {"text", draw_text},
        {"banner", scale_banner},
        {"licence", lay_out_licence},
    };
    for (const auto &[name, part] : parts) {
        part(inputs); // the first round fills the font and glyph caches
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            part(inputs);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        // This takes the upper middle for an even count; with 15 rounds it is index 7, the eighth
        // fastest.
        std::printf("%s %.2f\n", name, times[times.size() / 2]);
    }
    return 0;
}
