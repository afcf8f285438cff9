// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/progress_bar.h"

#include "vesk/config/config.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

namespace {

QColor color_or(const QString &color, const QString &fallback)
{
    return QColor(color.isEmpty() ? fallback : color);
}

} // namespace

VeskHProgressBar::VeskHProgressBar(const QString &background_color, const QString &progress_color,
                                   const QString &text_color, const QString &text_50_color,
                                   int radius, int animation_duration,
                                   QEasingCurve::Type animation_type)
    : _radius(radius < 0 ? VeskSizes::BORDER_RADIUS_1 : radius)
    , _text_color(color_or(text_color, VeskColor::SHADE_3))
    , _text_50_color(color_or(text_50_color, VeskColor::SHADE_0))
    , _background_color(color_or(background_color, VeskColor::SHADE_1))
    , _progress_color(color_or(progress_color, VeskColor::SHADE_3))
    , _animation_enabled(animation_duration > 0)
{
    if (_animation_enabled) {
        _animation = new QPropertyAnimation(this, "animatedValue", this);
        _animation->setDuration(animation_duration);
        _animation->setEasingCurve(animation_type);
    }
}

void VeskHProgressBar::update_bar(int value)
{
    const int clamped = std::max(_minimum, std::min(value, _maximum));
    if (_animation_enabled) {
        // Restart from what is drawn now, so rapid updates never jump back.
        if (_animation->state() == QAbstractAnimation::Running)
            _animation->stop();
        _animation->setStartValue(_animated_value);
        _animation->setEndValue(static_cast<double>(clamped));
        _animation->start();
    } else {
        _animated_value = clamped;
        update();
    }
    _value = clamped;
}

void VeskHProgressBar::clear_bar()
{
    update_bar(0);
}

void VeskHProgressBar::setValue(int value)
{
    update_bar(value);
}

void VeskHProgressBar::setTextVisible(bool visible)
{
    _text_visible = visible;
    update();
}

void VeskHProgressBar::setAnimatedValue(double value)
{
    _animated_value = value;
    update();
}

void VeskHProgressBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const double ratio = (_animated_value - _minimum) / (_maximum - _minimum);
    const int fill_width = static_cast<int>(width() * ratio);

    painter.setPen(Qt::NoPen);
    painter.setBrush(_background_color);
    painter.drawRoundedRect(QRect(0, 0, width(), height()), _radius, _radius);
    painter.setBrush(_progress_color);
    painter.drawRoundedRect(QRect(0, 0, fill_width, height()), _radius, _radius);

    if (_text_visible) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont text_font = font();
        text_font.setPixelSize(VeskFont::LABEL_SIZE_0);
        painter.setFont(text_font);
        // From 50 on the light fill reaches the middle, under the text.
        painter.setPen(_value >= 50 ? _text_50_color : _text_color);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_value) + QLatin1Char('%'));
    }
}

} // namespace vesk
