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

    VeskLabel *title;
    VeskLabel *subtitle;
};

} // namespace vesk
