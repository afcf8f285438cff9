// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What every page is made with: the margins around its content and its body text.

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/labels.h"

#include <QMargins>

#include <initializer_list>
#include <utility>

namespace vesk::pages {

inline QMargins page_margins()
{
    return {VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2};
}

// A line of a page's body text (a field's name, a status, figures).
inline VeskLabel *body_label(const QString &text)
{
    return new VeskLabel(text, VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
}

// Names the widgets a page keeps to itself, so that tests and tools find them as Qt's own tools
// do (QObject::findChild); the names are never shown.
inline void set_object_names(std::initializer_list<std::pair<QWidget *, const char *>> widgets)
{
    for (const auto &[widget, name] : widgets)
        widget->setObjectName(QString::fromLatin1(name));
}

} // namespace vesk::pages
