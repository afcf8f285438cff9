// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/containers.h"

#include "vesk/config/config.h"

#include <QPainter>
#include <QPen>

namespace vesk {

namespace {

// A style sheet without selector also reaches descendants that set none of their own.
const char *const transparent_background = "background-color: transparent;";

template<typename Layout>
Layout *install_layout(QWidget *widget, Layout *layout, QMargins margins, int spacing)
{
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    widget->setLayout(layout);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

HContainer::HContainer(QMargins margins, int spacing)
    : box_layout(install_layout(this, new QHBoxLayout, margins, spacing))
{
    setStyleSheet(QString::fromLatin1(transparent_background));
}

VContainer::VContainer(QMargins margins, int spacing)
    : box_layout(install_layout(this, new QVBoxLayout, margins, spacing))
{
    setStyleSheet(QString::fromLatin1(transparent_background));
}

SContainer::SContainer(QMargins margins, int spacing)
    : stacked_layout(install_layout(this, new QStackedLayout, margins, spacing))
{
    setStyleSheet(QString::fromLatin1(transparent_background));
}

void SContainer::show_widget(int index)
{
    stacked_layout->setCurrentIndex(index);
}

QWidget *SContainer::current_widget() const
{
    return stacked_layout->currentWidget();
}

RoundedRectContainer::RoundedRectContainer(QBoxLayout *layout, const QString &color, int radius,
                                           QMargins margins, int spacing,
                                           std::optional<QString> border_color,
                                           std::optional<int> border_thickness,
                                           std::optional<QString> enter_color,
                                           std::optional<QString> enter_border_color)
    : _color(color)
    , _enter_color(std::move(enter_color))
    , _current_color(color)
    , _radius(radius)
    , _border_color(border_color)
    , _enter_border_color(std::move(enter_border_color))
    , _current_border_color(std::move(border_color))
    , _border_thickness(border_thickness)
    , box_layout(install_layout(this, layout, margins, spacing))
{ }

void RoundedRectContainer::set_color(const QString &color)
{
    _color = color;
    _current_color = color;
    update();
}

void RoundedRectContainer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(_current_color));
    if (_current_border_color && _border_thickness && *_border_thickness != 0) {
        QPen pen {QColor(*_current_border_color)};
        pen.setWidth(*_border_thickness);
        painter.setPen(pen);
        const int w = pen.width();
        painter.drawRoundedRect(rect().adjusted(w, w, -w, -w), _radius, _radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(0, 0, width(), height()), _radius, _radius);
    }
}

void RoundedRectContainer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (_enter_color || _enter_border_color) {
        _current_color = _enter_color.value_or(_color);
        _current_border_color = _enter_border_color ? _enter_border_color : _border_color;
        update();
    }
}

void RoundedRectContainer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (_enter_color || _enter_border_color) {
        _current_color = _color;
        _current_border_color = _border_color;
        update();
    }
}

QString VRoundedRectContainer::default_color()
{
    return VeskColor::SHADE_0;
}

VRoundedRectContainer::VRoundedRectContainer(const QString &color, int radius, QMargins margins,
                                             int spacing, std::optional<QString> border_color,
                                             std::optional<int> border_thickness,
                                             std::optional<QString> enter_color,
                                             std::optional<QString> enter_border_color)
    : RoundedRectContainer(new QVBoxLayout, color, radius, margins, spacing,
                           std::move(border_color), border_thickness, std::move(enter_color),
                           std::move(enter_border_color))
{ }

HRoundedRectContainer::HRoundedRectContainer(const QString &color, int radius, QMargins margins,
                                             int spacing, std::optional<QString> border_color,
                                             std::optional<int> border_thickness,
                                             std::optional<QString> enter_color,
                                             std::optional<QString> enter_border_color)
    : RoundedRectContainer(new QHBoxLayout, color, radius, margins, spacing,
                           std::move(border_color), border_thickness, std::move(enter_color),
                           std::move(enter_border_color))
{ }

} // namespace vesk
