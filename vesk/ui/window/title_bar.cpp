// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/title_bar.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"

namespace vesk {

namespace {
// One and a half PADDING_2, truncated by the cast: 10 gives 15, 11 gives 16.
const int vertical_margin = static_cast<int>(VeskSizes::PADDING_2 * 1.5);
}

TitleBar::TitleBar()
    : VRoundedRectContainer(
        VeskColor::SHADE_1, 0,
        QMargins(VeskSizes::PADDING_2, vertical_margin, VeskSizes::PADDING_2, vertical_margin),
        VeskSizes::PADDING_1)
    , title(new VeskLabel(QString(), VeskStyles::LABEL_SIZE_3, VeskColor::SHADE_3))
    , subtitle(new VeskLabel(QString(), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Both lines are centred with no stretch, title above subtitle, PADDING_1 apart.
    layout()->addWidget(title, 0, Qt::AlignCenter);
    layout()->addWidget(subtitle, 0, Qt::AlignCenter);
}

void TitleBar::set_title(const QString &text)
{
    title->setText(text);
}

void TitleBar::set_subtitle(const QString &text)
{
    subtitle->setText(text);
}

void TitleBar::set_compact(bool compact)
{
    // Only the top and bottom margins change, and the horizontal ones are set back to PADDING_2.
    // Passing false restores exactly the margins the constructor set.
    const int vertical = compact ? VeskSizes::PADDING_1 : vertical_margin;
    layout()->setContentsMargins(VeskSizes::PADDING_2, vertical, VeskSizes::PADDING_2, vertical);
}

} // namespace vesk
