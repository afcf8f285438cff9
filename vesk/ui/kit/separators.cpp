// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/separators.h"

#include "vesk/config/config.h"

namespace vesk {

namespace {

void set_up_line(QFrame *frame, QFrame::Shape shape, const QString &color, QMargins margins,
                 int line_width)
{
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Plain);
    // A Plain QFrame line is drawn in the foreground colour, which this style sheet sets.
    frame->setStyleSheet(QStringLiteral("color: ") + color + QStringLiteral(";"));
    frame->setContentsMargins(margins);
    // One is QFrame's own default line width, so only wider lines need setting.
    if (line_width > 1)
        frame->setLineWidth(line_width);
    // QFrame reserves three pixels for a line of one; the window's separators are the line.
    if (shape == QFrame::HLine)
        frame->setFixedHeight(line_width + margins.top() + margins.bottom());
    else
        frame->setFixedWidth(line_width + margins.left() + margins.right());
}

} // namespace

QString HSeparator::default_color()
{
    // VSeparator's default argument uses this too, so both kinds of line share one colour.
    return VeskColor::SHADE_3;
}

HSeparator::HSeparator(const QString &color, QMargins margins, int line_width)
{
    set_up_line(this, QFrame::HLine, color, margins, line_width);
}

VSeparator::VSeparator(const QString &color, QMargins margins, int line_width)
{
    set_up_line(this, QFrame::VLine, color, margins, line_width);
}

} // namespace vesk
