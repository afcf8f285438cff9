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

// Returns the layout with the type it was given, so each constructor can store it in its typed
// member straight from the initializer list, before the body runs.
template<typename Layout>
Layout *install_layout(QWidget *widget, Layout *layout, QMargins margins, int spacing)
{
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The widget takes ownership of the layout here, so every container's layout lives and dies
    // with it; spacing and margins are applied afterwards to that same object.
    widget->setLayout(layout);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

// The layout is in place before the body runs; the selector-less transparent style then covers the
// container and any child without a style sheet of its own.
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

void SContainer::show_widget(QWidget *page)
{
    // The page must already be in the stack.
    stacked_layout->setCurrentWidget(page);
}

QWidget *SContainer::current_widget() const
{
    // Qt gives nullptr here while the stack holds no page.
    return stacked_layout->currentWidget();
}

// Members initialize in declaration order, so border_color_ is copied from border_color before
// current_border_color_ moves from it; keep border_color_ declared above current_border_color_, or
// the resting border colour ends up empty. Painting starts from the resting values.
RoundedRectContainer::RoundedRectContainer(QBoxLayout *layout, const QString &color, int radius,
                                           QMargins margins, int spacing,
                                           std::optional<QString> border_color,
                                           std::optional<int> border_thickness,
                                           std::optional<QString> enter_color,
                                           std::optional<QString> enter_border_color)
    : color_(color)
    , enter_color_(std::move(enter_color))
    , current_color_(color)
    , radius_(radius)
    , border_color_(border_color)
    , enter_border_color_(std::move(enter_border_color))
    , current_border_color_(std::move(border_color))
    , border_thickness_(border_thickness)
    , box_layout(install_layout(this, layout, margins, spacing))
{ }

// The current colour changes too: while hovered with an enter_color, the new colour shows at once
// and stays until leave, and the next enter brings enter_color back.
void RoundedRectContainer::set_color(const QString &color)
{
    color_ = color;
    current_color_ = color;
    update();
}

void RoundedRectContainer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(current_color_));
    // The border is drawn only when a border colour is current and the thickness is set and
    // non-zero. The rectangle is inset by the full pen width because the stroke is centred on its
    // edge. Example: thickness 2 on a 100 x 40 box draws at (2, 2) with size 96 x 36, so the
    // stroke's outer edge sits 1 px inside the widget.
    if (current_border_color_ && border_thickness_ && *border_thickness_ != 0) {
        QPen pen {QColor(*current_border_color_)};
        pen.setWidth(*border_thickness_);
        painter.setPen(pen);
        const int w = pen.width();
        painter.drawRoundedRect(rect().adjusted(w, w, -w, -w), radius_, radius_);
    } else {
        // Without a border the fill covers the whole widget.
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(0, 0, width(), height()), radius_, radius_);
    }
}

void RoundedRectContainer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Nothing changes and nothing repaints unless a hover colour exists; a missing one falls back
    // to its resting value. Example: only enter_border_color given, so the fill stays color_ and
    // only the border switches.
    if (enter_color_ || enter_border_color_) {
        current_color_ = enter_color_.value_or(color_);
        current_border_color_ = enter_border_color_ ? enter_border_color_ : border_color_;
        update();
    }
}

void RoundedRectContainer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Restores exactly the resting values, undoing enterEvent.
    if (enter_color_ || enter_border_color_) {
        current_color_ = color_;
        current_border_color_ = border_color_;
        update();
    }
}

QString VRoundedRectContainer::default_color()
{
    return VeskColor::SHADE_0;
}

// The header's layout() casts box_layout back to QVBoxLayout, which holds only because this
// constructor passes a QVBoxLayout; the same goes for QHBoxLayout below.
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
