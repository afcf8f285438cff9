// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/progress_bar.h"

#include "vesk/config/config.h"
#include "vesk/ui/kit/accessibility.h"

#include <QAccessible>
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
    : radius_(radius < 0 ? VeskSizes::BORDER_RADIUS_1 : radius)
    , text_color_(color_or(text_color, VeskColor::SHADE_3))
    , text_50_color_(color_or(text_50_color, VeskColor::SHADE_0))
    , background_color_(color_or(background_color, VeskColor::SHADE_1))
    , progress_color_(color_or(progress_color, VeskColor::SHADE_3))
    , animation_enabled_(animation_duration > 0)
{
    install_kit_accessibility();
    // Pages that give the bar the focus (the update page, which has nothing to press) need it
    // to take it; by default it stays out of the Tab chain.
    setFocusPolicy(Qt::NoFocus);
    if (animation_enabled_) {
        animation_ = new QPropertyAnimation(this, "animatedValue", this);
        animation_->setDuration(animation_duration);
        animation_->setEasingCurve(animation_type);
    }
}

void VeskHProgressBar::update_bar(int value)
{
    const int clamped = std::max(minimum_, std::min(value, maximum_));
    if (animation_enabled_) {
        // Restart from what is drawn now, so rapid updates never jump back.
        if (animation_->state() == QAbstractAnimation::Running)
            animation_->stop();
        animation_->setStartValue(animated_value_);
        animation_->setEndValue(static_cast<double>(clamped));
        animation_->start();
    } else {
        animated_value_ = clamped;
        update();
    }
    const bool changed = value_ != clamped;
    value_ = clamped;
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, clamped);
        QAccessible::updateAccessibility(&event);
    }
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
    text_visible_ = visible;
    update();
}

void VeskHProgressBar::setAnimatedValue(double value)
{
    animated_value_ = value;
    update();
}

void VeskHProgressBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const double ratio = (animated_value_ - minimum_) / (maximum_ - minimum_);
    const int fill_width = static_cast<int>(width() * ratio);

    painter.setPen(Qt::NoPen);
    painter.setBrush(background_color_);
    painter.drawRoundedRect(QRect(0, 0, width(), height()), radius_, radius_);
    painter.setBrush(progress_color_);
    painter.drawRoundedRect(QRect(0, 0, fill_width, height()), radius_, radius_);

    if (text_visible_) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont text_font = font();
        text_font.setPixelSize(VeskFont::LABEL_SIZE_0);
        painter.setFont(text_font);
        // From 50 on the light fill reaches the middle, under the text.
        painter.setPen(value_ >= 50 ? text_50_color_ : text_color_);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(value_) + QLatin1Char('%'));
    }

    if (hasFocus()) {
        // The focus mark: two rings, light outside and dark inside, so that one of them stands
        // out from the track and the other from the fill.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(text_color_, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
        painter.setPen(QPen(text_50_color_, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), radius_, radius_);
    }
}

} // namespace vesk
