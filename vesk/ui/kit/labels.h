// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Text widgets of the kit: a styled label, a Markdown viewer that can fetch its text over
// HTTPS, and a rounded text panel.

#include "vesk/config/config.h"
#include "vesk/ui/kit/containers.h"

#include <QLabel>
#include <QTextEdit>

#include <cstdint>
#include <thread>

namespace vesk {

// The QLabel inside the kit's text widgets: its own class, so that the kit's accessibility
// factory can describe the ones that are status lines (Qt's own factory answers for QLabel).
class VeskTextLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A label in a transparent box. When its label is marked as a status line
// (mark_status_line), setText announces each new text to assistive technology.
class VeskLabel : public HContainer
{
    Q_OBJECT
public:
    // Empty stylesheet/color select VeskStyles::LABEL_SIZE_0 and VeskColor::SHADE_3.
    explicit VeskLabel(const QString &text = {}, const QString &stylesheet = {},
                       const QString &color = {}, QMargins margins = {});

    void setText(const QString &text);
    QString text() const { return label->text(); }
    // Replaces the colour declaration of the label's style sheet; other declarations stay.
    void update_color(const QString &hex_color);
    void clear();

    QLabel *label;
};

class VeskMDTextViewer : public VRoundedRectContainer
{
    Q_OBJECT
public:
    explicit VeskMDTextViewer(QMargins margins = {}, int box_radius = 0,
                              const QString &box_color = default_color(),
                              std::optional<QString> box_border_color = std::nullopt,
                              std::optional<int> box_border_thickness = std::nullopt);

    ~VeskMDTextViewer() override;

    void update_box_color(const QString &hex_color);
    // Fetches url on a thread of its own (10 s time-outs, the session's retries) and then shows
    // it as Markdown, or the failure text when the fetch fails or answers an error status;
    // load_finished_signal tells which. The text shown until then stays. A fetch still running
    // is abandoned first: it is stopped, and what it would have shown never appears.
    void load_md_url(const QString &url);
    // The same over copies of one file on several servers: each is asked in order until one
    // answers with the file; the failure text shows only when none does.
    void load_md_urls(const QStringList &urls);
    // The only roots the fetches trust, and the proxy they go through (the user's settings
    // until set).
    void set_connection(const QString &ca_bundle, const ProxySetting &proxy);
    bool is_loading() const { return loading; }
    void setText(const QString &text);

    // The English text, and what the viewer shows in the user's language.
    static const QString FETCH_FAILED_TEXT;
    static QString fetch_failed_text();

    QTextEdit *text_viewer;

signals:
    void load_finished_signal(bool success);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abandon_fetch();
    void show_fetch_result(std::uint64_t fetch_number, bool success, const QString &text);

    // Stopped and joined by abandon_fetch and the destructor, which stops the transfer at once:
    // the fetch never outlives the viewer and never keeps the application from ending.
    std::jthread fetch_thread;
    std::uint64_t fetch_number = 0; // the fetch whose result may still be shown
    bool loading = false;
    QString ca_bundle_;
    ProxySetting proxy_;
    std::optional<int> resting_border_thickness_;
};

class VeskTextPanel : public VRoundedRectContainer
{
    Q_OBJECT
public:
    explicit VeskTextPanel(const QString &color = default_color(), int radius = 0,
                           QMargins margins = {},
                           std::optional<QString> border_color = std::nullopt,
                           std::optional<int> border_thickness = std::nullopt,
                           std::optional<QString> enter_color = std::nullopt,
                           std::optional<QString> enter_border_color = std::nullopt);

    void setText(const QString &text);
    QString text() const { return text_panel->text(); }
    void clear();

    QLabel *text_panel;
};

} // namespace vesk
