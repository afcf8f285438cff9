// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Text widgets of the kit: a styled label, a Markdown viewer that can fetch its text over
// HTTPS, and a rounded text panel.

#include "vesk/uiElementsBase/containers.h"

#include <QLabel>
#include <QTextEdit>

namespace vesk {

class VeskLabel : public HContainer
{
    Q_OBJECT
public:
    // Empty stylesheet/color select VeskStyles::LABEL_SIZE_0 and VeskColor::SHADE_3.
    explicit VeskLabel(const QString &text = {}, const QString &stylesheet = {},
                       const QString &color = {}, QMargins margins = {});

    void setText(const QString &text);
    QString text() const { return label->text(); }
    // Replaces the colour declaration of the label's style sheet; other declarations stay.
    void update_color(const QString &hex_color);
    void clear();

    QLabel *label;
};

class VeskMDTextViewer : public VRoundedRectContainer
{
    Q_OBJECT
public:
    explicit VeskMDTextViewer(QMargins margins = {}, int box_radius = 0,
                              const QString &box_color = default_color(),
                              std::optional<QString> box_border_color = std::nullopt,
                              std::optional<int> box_border_thickness = std::nullopt);

    void update_box_color(const QString &hex_color);
    // Fetches url (blocking, 10 s time-out, the session's retries) and shows it as Markdown.
    // False, with the failure text shown, when the fetch fails or answers an error status.
    bool load_md_url(const QString &url);
    bool load_md_url();
    void setText(const QString &text);

    static const QString FETCH_FAILED_TEXT;

    QTextEdit *text_viewer;
};

class VeskTextPanel : public VRoundedRectContainer
{
    Q_OBJECT
public:
    explicit VeskTextPanel(const QString &color = default_color(), int radius = 0,
                           QMargins margins = {},
                           std::optional<QString> border_color = std::nullopt,
                           std::optional<int> border_thickness = std::nullopt,
                           std::optional<QString> enter_color = std::nullopt,
                           std::optional<QString> enter_border_color = std::nullopt);

    void setText(const QString &text);
    QString text() const { return text_panel->text(); }
    void clear();

    QLabel *text_panel;
};

} // namespace vesk
