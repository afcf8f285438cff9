// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/labels.h"

namespace vesk {

// The header strip inside the window: product name above a subtitle, both centred.
class TitleBar : public VRoundedRectContainer
{
    Q_OBJECT
public:
    TitleBar();

    void set_title(const QString &title);
    void set_subtitle(const QString &subtitle);
    // Compact: the space above and below the two lines shrinks, so that a window shorter than
    // designed leaves its pages that much more room.
    void set_compact(bool compact);

    VeskLabel *title;
    VeskLabel *subtitle;
};

} // namespace vesk
