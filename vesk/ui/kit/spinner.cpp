// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/spinner.h"

#include "vesk/config/config.h"
#include "vesk/ui/kit/accessibility.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

QColor color_or(const QString &color, const QString &fallback)
{
    // Only an empty text picks the fallback; a non-empty name that Qt cannot parse gives an
    // invalid QColor.
    return QColor(color.isEmpty() ? fallback : color);
}

} // namespace

VeskSpinner::VeskSpinner(int size, int line_width_, int track_width_, int span_angle_,
                         int speed_deg_, const QString &background_color_,
                         const QString &track_color_, const QString &spinner_color_)
    : line_width(line_width_)
    , track_width(track_width_)
    , span_angle(std::clamp(span_angle_, 10, 359))
    , speed_deg(speed_deg_)
    , background_color(color_or(background_color_, VeskColor::SHADE_0))
    , track_color(color_or(track_color_, VeskColor::SHADE_2))
    , spinner_color(color_or(spinner_color_, VeskColor::SHADE_3))
    , timer(new QTimer(this))
{
    install_kit_accessibility();
    // A 16 ms tick gives about 60 frames a second. At the default 8 degrees a tick, one turn takes
    // 45 ticks, about 0.72 s.
    timer->setInterval(16);
    connect(timer, &QTimer::timeout, this, &VeskSpinner::rotate);
    setFixedSize(size, size);
}

void VeskSpinner::start()
{
    timer->start();
    // The timer is already active here, so setVisible does not start it a second time.
    setVisible(true);
}

void VeskSpinner::stop()
{
    timer->stop();
    setVisible(false);
}

// show(), hide() and setHidden() all end here, so the timer follows the visibility whichever of
// them a page uses.
void VeskSpinner::setVisible(bool visible)
{
    // The widget is shown or hidden first, and then the timer is made to match it.
    QWidget::setVisible(visible);
    if (visible && !is_running())
        timer->start();
    else if (!visible && is_running())
        timer->stop();
}

void VeskSpinner::set_size(int size)
{
    setFixedSize(size, size);
    update();
}

void VeskSpinner::rotate()
{
    // C++ keeps the sign of a negative remainder, so 360 is added before the second modulo.
    // Example: angle 3, speed 8 gives -5 % 360 = -5, then (-5 + 360) % 360 = 355.
    angle = ((angle - speed_deg) % 360 + 360) % 360;
    update();
}

std::vector<int> VeskSpinner::segment_alphas() const
{
    // There are at least 8 segments, so count - 1 is never zero. t runs from 0 at the head to 1 at
    // the tail.
    const int count = std::max(8, segments);
    std::vector<int> alphas;
    alphas.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        // With 80 segments and gamma 2.2, the head is 255, segment 40 (t ≈ 0.506) is about 54, and
        // the last segment is 0, so it is skipped when painting.
        alphas.push_back(static_cast<int>(255.0 * std::pow(1.0 - t, fade_gamma)));
    }
    return alphas;
}

void VeskSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Everything is sized from the shorter side, so the circle stays centred and whole even in a
    // widget that is not square.
    const double s = std::min(w, h);
    const QPointF centre(w / 2.0, h / 2.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(background_color);
    painter.drawEllipse(centre, s / 2.0, s / 2.0);

    // Insetting by half the pen width keeps the stroked circle inside the widget.
    const auto inset_rect = [&](double inset) {
        return QRectF((w - s) / 2.0 + inset, (h - s) / 2.0 + inset, s - 2.0 * inset,
                      s - 2.0 * inset);
    };
    const QRectF track_rect = inset_rect(track_width / 2.0);
    const QRectF spinner_rect = inset_rect(line_width / 2.0);

    QPen track_pen(track_color, track_width);
    track_pen.setCapStyle(Qt::RoundCap);
    painter.setPen(track_pen);
    painter.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, so 5760 is a full 360-degree circle.
    painter.drawArc(track_rect, 0, 5760);

    const std::vector<int> alphas = segment_alphas();
    // Each segment covers an equal share of the tail. For example, 270 degrees over 80 segments
    // gives 3.375 degrees each.
    const double step = static_cast<double>(span_angle) / alphas.size();
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        if (alphas[i] <= 0)
            continue;
        QColor segment_color = spinner_color;
        segment_color.setAlpha(alphas[i]);
        QPen pen(segment_color, line_width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt's 0 is at three o'clock and its angles grow counter-clockwise, so 90 puts angle 0 at
        // twelve o'clock. Because angle falls each tick, start grows and the head turns
        // counter-clockwise. Each later segment starts i * step clockwise behind the head.
        const double start = 90.0 - angle - static_cast<double>(i) * step;
        // 15 % longer than the step, so neighbouring segments overlap and leave no gaps.
        const double span = -(step * 1.15);
        // The negative span draws each segment clockwise from its start. The cast to int cuts off
        // any fraction of a sixteenth.
        painter.drawArc(spinner_rect, static_cast<int>(start * 16), static_cast<int>(span * 16));
    }
}

} // namespace vesk
