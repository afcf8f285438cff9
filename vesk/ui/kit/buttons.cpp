// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/buttons.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/pixmaps.h"

#include <QFontMetrics>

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
    setText(QStringLiteral(" ") + text());
    setIcon(QIcon(pixmap));
    fit_icon_to_text_line();
}

void ActionButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fit_icon_to_text_line();
}

void ActionButton::fit_icon_to_text_line()
{
    if (!has_icon)
        return;
    const int line_height = QFontMetrics(font()).height();
    setIconSize(QSize(line_height, line_height));
}

} // namespace vesk
