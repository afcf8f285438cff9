// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <variant>

namespace vesk {

// A push button whose text is title-cased and whose icon is as tall as a line of its text, a
// blank's width before the text. Return and Enter press it as Space does, wherever it is.
class ActionButton : public QPushButton
{
    Q_OBJECT
public:
    // An empty stylesheet selects VeskStyles::ACTION_BUTTON.
    explicit ActionButton(const QString &text, const QString &stylesheet = {},
                          bool text_auto_title = true);

    // A path is tinted with color; a pixmap is used as it is. An empty color means SHADE_3.
    void set_icon(const std::variant<QString, QPixmap> &icon, const QString &color = {});

    // Lower-cases text, then upper-cases the first letter of every run of letters.
    static QString title_case(const QString &text);

    bool has_icon = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit_icon_to_text_line();

    QPixmap icon_pixmap_; // as given; drawn into a text line's height with the gap after it
};

} // namespace vesk
