// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>

namespace vesk {

// A rounded horizontal bar whose fill glides to each new value and which prints the percentage
// in its middle. It paints itself, so it looks the same on every platform.
class VeskHProgressBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double animatedValue READ getAnimatedValue WRITE setAnimatedValue)
public:
    // Empty colour texts and a negative radius select the kit's defaults.
    explicit VeskHProgressBar(const QString &background_color = {},
                              const QString &progress_color = {}, const QString &text_color = {},
                              const QString &text_50_color = {}, int radius = -1,
                              int animation_duration = 100,
                              QEasingCurve::Type animation_type = QEasingCurve::Linear);

    // The one way to change the bar; values outside 0..100 are clamped.
    void update_bar(int value);
    void clear_bar();
    void setValue(int value);
    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setTextVisible(bool visible);
    double getAnimatedValue() const { return animated_value_; }
    void setAnimatedValue(double value);
    // Null when the bar was built without animation.
    QPropertyAnimation *animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int radius_;
    int value_ = 0;
    double animated_value_ = 0.0;
    int minimum_ = 0;
    int maximum_ = 100;
    QColor text_color_;
    QColor text_50_color_;
    QColor background_color_;
    QColor progress_color_;
    bool text_visible_ = true;
    bool animation_enabled_;
    QPropertyAnimation *animation_ = nullptr;
};

} // namespace vesk
