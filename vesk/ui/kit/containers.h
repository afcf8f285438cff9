// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Layout containers of the widget kit. No constructor takes a parent: a widget gets its parent
// when a page adds it to a layout.

#include <QBoxLayout>
#include <QMargins>
#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <optional>

namespace vesk {

// A transparent widget with a horizontal box layout.
class HContainer : public QWidget
{
    Q_OBJECT
public:
    explicit HContainer(QMargins margins = {}, int spacing = 0);
    QHBoxLayout *layout() const { return box_layout; }

private:
    QHBoxLayout *box_layout;
};

// A transparent widget with a vertical box layout.
class VContainer : public QWidget
{
    Q_OBJECT
public:
    explicit VContainer(QMargins margins = {}, int spacing = 0);
    QVBoxLayout *layout() const { return box_layout; }

private:
    QVBoxLayout *box_layout;
};

// A transparent widget with a stacked layout: one page visible at a time.
class SContainer : public QWidget
{
    Q_OBJECT
public:
    explicit SContainer(QMargins margins = {}, int spacing = 0);
    QStackedLayout *layout() const { return stacked_layout; }

    // Makes this page, one already in the stack, current.
    void show_widget(QWidget *page);
    QWidget *current_widget() const;

private:
    QStackedLayout *stacked_layout;
};

// A box painted as a rounded rectangle, with optional border and hover colours. The subclass
// chooses the layout.
class RoundedRectContainer : public QWidget
{
    Q_OBJECT
public:
    void set_color(const QString &color);

    // What is painted now (hover changes them).
    QString current_color() const { return current_color_; }
    std::optional<QString> current_border_color() const { return current_border_color_; }

protected:
    RoundedRectContainer(QBoxLayout *layout, const QString &color, int radius, QMargins margins,
                         int spacing, std::optional<QString> border_color,
                         std::optional<int> border_thickness, std::optional<QString> enter_color,
                         std::optional<QString> enter_border_color);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    QString color_;
    std::optional<QString> enter_color_;
    QString current_color_;
    int radius_;
    std::optional<QString> border_color_;
    std::optional<QString> enter_border_color_;
    std::optional<QString> current_border_color_;
    std::optional<int> border_thickness_;
    QBoxLayout *box_layout;
};

class VRoundedRectContainer : public RoundedRectContainer
{
    Q_OBJECT
public:
    explicit VRoundedRectContainer(const QString &color = default_color(), int radius = 0,
                                   QMargins margins = {}, int spacing = 0,
                                   std::optional<QString> border_color = std::nullopt,
                                   std::optional<int> border_thickness = std::nullopt,
                                   std::optional<QString> enter_color = std::nullopt,
                                   std::optional<QString> enter_border_color = std::nullopt);
    QVBoxLayout *layout() const { return static_cast<QVBoxLayout *>(box_layout); }

    static QString default_color();
};

class HRoundedRectContainer : public RoundedRectContainer
{
    Q_OBJECT
public:
    explicit HRoundedRectContainer(const QString &color = VRoundedRectContainer::default_color(),
                                   int radius = 0, QMargins margins = {}, int spacing = 0,
                                   std::optional<QString> border_color = std::nullopt,
                                   std::optional<int> border_thickness = std::nullopt,
                                   std::optional<QString> enter_color = std::nullopt,
                                   std::optional<QString> enter_border_color = std::nullopt);
    QHBoxLayout *layout() const { return static_cast<QHBoxLayout *>(box_layout); }
};

} // namespace vesk
