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
    int value() const { return _value; }
    int minimum() const { return _minimum; }
    int maximum() const { return _maximum; }
    void setTextVisible(bool visible);
    double getAnimatedValue() const { return _animated_value; }
    void setAnimatedValue(double value);
    // Null when the bar was built without animation.
    QPropertyAnimation *animation() const { return _animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    int _value = 0;
    double _animated_value = 0.0;
    int _minimum = 0;
    int _maximum = 100;
    QColor _text_color;
    QColor _text_50_color;
    QColor _background_color;
    QColor _progress_color;
    bool _text_visible = true;
    bool _animation_enabled;
    QPropertyAnimation *_animation = nullptr;
};

} // namespace vesk
