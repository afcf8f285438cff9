// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The product's style sheets, built once from the colour, size and font constants. Label styles
// are single lines of four declarations in a fixed order because VeskLabel::update_color edits
// them by splitting at ";".

#include <QString>

namespace vesk {

class VeskStyles
{
public:
    VeskStyles() = delete;
    static const QString MAINWINDOW;
    static const QString LABEL_SIZE_0;
    static const QString LABEL_SIZE_1;
    static const QString LABEL_SIZE_2;
    static const QString LABEL_SIZE_3;
    static const QString ACTION_BUTTON;
    static const QString ACTION_BUTTON_BLUE;
    static const QString TEXTPANEL;
    static const QString MD_TEXT_VIEWER;
    // The scroll area around the pages: no frame, no background of its own, thin scroll bars.
    static const QString PAGE_VIEWPORT;
};

} // namespace vesk
