// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/buttons.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/pixmaps.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace vesk {

QString ActionButton::title_case(const QString &text)
{
    QString result = text.toLower();
    bool previous_is_letter = false;
    for (QChar &character : result) {
        const bool is_letter = character.isLetter();
        if (is_letter && !previous_is_letter)
            character = character.toUpper();
        previous_is_letter = is_letter;
    }
    return result;
}

ActionButton::ActionButton(const QString &text, const QString &stylesheet, bool text_auto_title)
    : QPushButton(text_auto_title ? title_case(text) : text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setStyleSheet(stylesheet.isEmpty() ? VeskStyles::ACTION_BUTTON : stylesheet);
}

void ActionButton::set_icon(const std::variant<QString, QPixmap> &icon, const QString &color)
{
    QPixmap pixmap;
    if (const auto *path = std::get_if<QString>(&icon)) {
        try {
            pixmap = create_colored_pixmap(*path, color.isEmpty() ? VeskColor::SHADE_3 : color);
        } catch (const std::exception &) {
            // A picture that cannot be loaded leaves the button without an icon.
        }
    } else {
        pixmap = std::get<QPixmap>(icon);
    }
    has_icon = true;
    icon_pixmap_ = pixmap;
    fit_icon_to_text_line();
}

void ActionButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fit_icon_to_text_line();
}

void ActionButton::keyPressEvent(QKeyEvent *event)
{
    // QPushButton answers Return only as a dialog's default button; a keyboard user expects
    // it on the focused button everywhere.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void ActionButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit_icon_to_text_line();
}

// The gap between icon and text is part of the icon, a blank of the button's font wide, so the
// text stays the bare label that screen readers read out.
void ActionButton::fit_icon_to_text_line()
{
    if (!has_icon)
        return;
    const QFontMetrics metrics(font());
    const int line_height = metrics.height();
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QSize size(line_height + gap, line_height);
    const qreal ratio = devicePixelRatioF();
    QPixmap padded(size * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    if (!icon_pixmap_.isNull()) {
        QPainter painter(&padded);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, line_height, line_height), icon_pixmap_);
    }
    setIcon(QIcon(padded));
    setIconSize(size);
}

} // namespace vesk
