// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The page stack in a scroll area. Wherever the page on show fits, the stack has exactly the
// area's size and the window looks as designed; where a small screen leaves less room than the
// page needs, the page keeps its own minimum size and the area scrolls. Only the page on show
// counts: a tall page elsewhere in the stack does not make a short one scroll.

#include <QScrollArea>
#include <QSize>

namespace vesk {

class SContainer;

class PageViewport : public QScrollArea
{
    Q_OBJECT
public:
    // Takes the stack (and the flows' stacks inside it) as its widget.
    explicit PageViewport(SContainer *stack);

    // The page on show: the current widget of the innermost stack.
    QWidget *current_page() const;
    // The size the page on show needs at this width.
    QSize page_minimum(int width) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit_stack();
    void schedule_fit();
    void keep_in_sight(QWidget *widget);

    SContainer *stack_;
    bool fit_pending_ = false;
};

} // namespace vesk
