// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/page_viewport.h"

#include "vesk/config/styles.h"
#include "vesk/ui/kit/containers.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vesk {

PageViewport::PageViewport(SContainer *stack) : stack_(stack)
{
    setObjectName(QStringLiteral("page_viewport"));
    setFrameShape(QFrame::NoFrame);
    // The pages take the focus; the area only follows it.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(VeskStyles::PAGE_VIEWPORT);
    // The stack's size is set here, from the page on show, not from every page in it.
    setWidgetResizable(false);
    setWidget(stack_);
    viewport()->installEventFilter(this);
    // A change in any page (a longer text, another page of a flow) ends in a layout request at
    // the stack.
    stack_->installEventFilter(this);
    for (SContainer *inner : stack_->findChildren<SContainer *>())
        connect(inner->layout(), &QStackedLayout::currentChanged, this,
                &PageViewport::schedule_fit);
    connect(stack_->layout(), &QStackedLayout::currentChanged, this, &PageViewport::schedule_fit);
    // Where the page scrolls, the control that takes the focus comes into sight (a keyboard
    // user's Tab, a page that puts the focus on its button when it is shown).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && stack_->isAncestorOf(now))
            keep_in_sight(now);
    });
}

QWidget *PageViewport::current_page() const
{
    QWidget *page = stack_->current_widget();
    while (auto *inner = qobject_cast<SContainer *>(page))
        page = inner->current_widget();
    return page;
}

QSize PageViewport::page_minimum(int width) const
{
    const QWidget *page = current_page();
    if (!page)
        return {};
    QSize minimum = page->minimumSizeHint().expandedTo(page->minimumSize());
    // A page with wrapped text needs more height the narrower it is.
    const QLayout *layout = page->layout();
    if (layout && layout->hasHeightForWidth())
        minimum.setHeight(
            std::max(page->minimumSize().height(),
                     layout->totalMinimumHeightForWidth(std::max(width, minimum.width()))));
    return minimum;
}

bool PageViewport::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == viewport() && event->type() == QEvent::Resize)
        || (watched == stack_ && event->type() == QEvent::LayoutRequest))
        schedule_fit();
    return QScrollArea::eventFilter(watched, event);
}

void PageViewport::schedule_fit()
{
    // At once where the area is not on screen yet (the first show lays it out), else once the
    // events that asked for it are handled.
    if (!isVisible()) {
        fit_stack();
        return;
    }
    if (fit_pending_)
        return;
    fit_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        fit_pending_ = false;
        fit_stack();
    });
}

void PageViewport::fit_stack()
{
    const QSize room = viewport()->size();
    const QSize needed = page_minimum(room.width());
    const QSize size(std::max(room.width(), needed.width()),
                     std::max(room.height(), needed.height()));
    if (stack_->size() != size)
        stack_->resize(size);
}

void PageViewport::keep_in_sight(QWidget *widget)
{
    if (verticalScrollBar()->maximum() > 0 || horizontalScrollBar()->maximum() > 0)
        ensureWidgetVisible(widget);
}

} // namespace vesk
