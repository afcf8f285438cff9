// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace vesk {

// A circular busy indicator with a fading tail. Visible means turning: every show or hide,
// whichever way it is reached (show(), hide(), setVisible(), setHidden()), starts or stops the
// timer with it.
class VeskSpinner : public QWidget
{
    Q_OBJECT
public:
    // Empty colour texts select the kit's defaults.
    explicit VeskSpinner(int size = 60, int line_width = 10, int track_width = 5,
                         int span_angle = 270, int speed_deg = 8,
                         const QString &background_color = {}, const QString &track_color = {},
                         const QString &spinner_color = {});

    void start();
    void stop();
    bool is_running() const { return timer->isActive(); }
    void set_size(int size);
    void rotate();
    void setVisible(bool visible) override;

    // Alpha of each of the segments, head first; 0 means the segment is not drawn.
    std::vector<int> segment_alphas() const;

    int line_width;
    int track_width;
    int span_angle;
    int speed_deg;
    int segments = 80;
    double fade_gamma = 2.2;
    int angle = 0;
    QColor background_color;
    QColor track_color;
    QColor spinner_color;
    QTimer *timer;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vesk
