// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/accessibility.h"

#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/kit/spinner.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>

namespace vesk {

namespace {

// A dynamic property that mark_status_line sets; kit_factory and announce_status_line both check
// it, so only marked labels are treated as status lines.
const char *const status_line_property = "vesk_status_line";

// The bar's value as a value interface: screen readers read "42 %" and follow it.
class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressBarAccessible(VeskHProgressBar *bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    { }

    // Hands out this object as the value interface, so screen readers can query the current,
    // minimum and maximum values; other interface types go to the widget base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        // The Value text is the bar's integer value with a percent sign; 42 becomes "42%".
        if (kind == QAccessible::Value)
            return QString::number(bar()->value()) + QLatin1Char('%');
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &) override { } // read-only: the engine sets it
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    VeskHProgressBar *bar() const { return static_cast<VeskHProgressBar *>(widget()); }
};

// A label whose text is the latest status line.
class StatusLineAccessible : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StatusBar)
    { }

    QString text(QAccessible::Text kind) const override
    {
        // An explicit accessible name wins. Otherwise the label's current text is the name, so
        // each new status line is what a reader hears.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The user cannot edit a status line, so it is reported as read-only.
        state.readOnly = true;
        return state;
    }
};

// Qt calls this factory with each object's class name. Returning null leaves the object to Qt's
// own handling.
QAccessibleInterface *kit_factory(const QString &class_name, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Classes are matched by their fully qualified names, so renaming a class or its namespace
    // drops its interface here.
    if (class_name == QLatin1String("vesk::VeskHProgressBar"))
        return new ProgressBarAccessible(static_cast<VeskHProgressBar *>(object));
    if (class_name == QLatin1String("vesk::VeskSpinner"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Animation);
    // Only text labels that carry the status-line property get the status-bar role; other labels
    // fall through to null.
    if (class_name == QLatin1String("vesk::VeskTextLabel")
        && object->property(status_line_property).toBool())
        return new StatusLineAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

void install_kit_accessibility()
{
    // The static initializer installs the factory once per process, so repeated calls, one from
    // each mark_status_line, add no duplicates.
    static const bool installed = [] {
        QAccessible::installFactory(kit_factory);
        return true;
    }();
    (void)installed;
}

void mark_status_line(QLabel *label)
{
    // Makes sure the factory is installed before the label is marked.
    install_kit_accessibility();
    label->setProperty(status_line_property, true);
}

void announce_status_line(QLabel *label)
{
    // A line set while its page is hidden (a panel's first text) is no news yet.
    if (!QAccessible::isActive() || !label->property(status_line_property).toBool()
        || !label->isVisible())
        return;
    // QLabel::setText has sent the name change; the alert makes readers speak it wherever the
    // focus is.
    QAccessibleEvent alert(label, QAccessible::Alert);
    // This is reached only when an assistive tool is active and the label is marked and visible.
    QAccessible::updateAccessibility(&alert);
}

void set_escape_buttons(QWidget *page, const QList<QAbstractButton *> &buttons)
{
    // The shortcut is a child of page, so it lives as long as the page. WidgetWithChildrenShortcut
    // fires Escape only while focus is inside the page.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, [buttons] {
        // Buttons are tried in the given order and only the first visible, enabled one is clicked;
        // with the first one hidden, the next listed button answers Escape.
        for (QAbstractButton *button : buttons) {
            if (button->isVisible() && button->isEnabled()) {
                // animateClick shows the button pressed briefly before it emits clicked, as a
                // mouse click would.
                button->animateClick();
                return;
            }
        }
    });
}

// Gives focus to the first visible, enabled widget in list order and returns true. It returns
// false when none qualifies, including for an empty list.
bool focus_first_available(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets) {
        if (widget->isVisible() && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace vesk
