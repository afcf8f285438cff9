// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <optional>
#include <variant>

namespace vesk {

// A picture, optionally tinted in one colour and drawn with rounded corners. It stays 0 x 0
// until its user gives it a size.
class Icon : public QLabel
{
    Q_OBJECT
public:
    explicit Icon(const std::variant<QString, QPixmap> &image,
                  const std::optional<QString> &color = std::nullopt, int radius = 0);

    QPixmap create_image(const std::variant<QString, QPixmap> &image) const;
    // The alpha channel of original in the single colour color.
    static QPixmap colorize_pixmap(const QPixmap &original, const QColor &color);
    void set_opacity(double opacity);
    // Shows image with rounded corners of radius at the label's current size.
    void set_radius(int corner_radius);

    std::optional<QColor> color;
    int radius;
    QPixmap image;
    QGraphicsOpacityEffect *opacity_effect;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace vesk
