// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace vesk {

Icon::Icon(const std::variant<QString, QPixmap> &image_, const std::optional<QString> &color_,
           int radius_)
    : radius(radius_)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // color must be set before create_image runs, because create_image tints only when color holds
    // a value.
    if (color_)
        color = QColor(*color_);
    image = create_image(image_);
    setPixmap(image);
    setScaledContents(true);
    // Invisible until the page gives it a size.
    setMaximumSize(0, 0);
    // The label owns the effect as its parent; fully opaque until set_opacity changes it.
    opacity_effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity_effect);
    opacity_effect->setOpacity(1.0);
}

QPixmap Icon::create_image(const std::variant<QString, QPixmap> &source) const
{
    QPixmap pixmap;
    if (const auto *path = std::get_if<QString>(&source))
        pixmap.load(*path);
    else
        pixmap = std::get<QPixmap>(source);
    // A path that fails to load leaves a null pixmap, which is returned untinted.
    if (color && !pixmap.isNull())
        return colorize_pixmap(pixmap, *color);
    return pixmap;
}

QPixmap Icon::colorize_pixmap(const QPixmap &original, const QColor &tint)
{
    // SourceIn keeps each pixel's alpha and replaces its colour with tint: with an opaque tint, a
    // pixel of alpha 128 becomes tint at alpha 128, and transparent pixels stay transparent.
    QPixmap result(original.size());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, original);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    painter.end();
    return result;
}

void Icon::set_opacity(double opacity)
{
    opacity_effect->setOpacity(opacity);
}

// Draws from the stored image each time, so repeated calls never round an already rounded picture.
// Scaling keeps the aspect ratio from the top-left: a square image in a 100 x 50 label fills 50 x
// 50, and the rest stays transparent.
void Icon::set_radius(int corner_radius)
{
    QPixmap rounded(size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), corner_radius, corner_radius);
    painter.setClipPath(clip);
    if (!image.isNull())
        painter.drawPixmap(0, 0,
                           image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter.end();
    setPixmap(rounded);
}

void Icon::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A hidden icon keeps its old pixmap; it is rounded again at the next resize while it is
    // visible.
    if (radius > 0 && isVisible())
        set_radius(radius);
}

} // namespace vesk
