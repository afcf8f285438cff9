// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/labels.h"

namespace vesk::pages::install {

// The licence text, fetched from the distribution server every time the page is shown, off the
// GUI thread. Accept and Decline appear only once it has been shown; otherwise only Cancel,
// which also works while the fetch waits.
class LicensePage : public VContainer
{
    Q_OBJECT
public:
    explicit LicensePage(const Configuration &configuration);

    // Starts the fetch; license_loaded_signal follows when it ends.
    void load_license();
    void accept_button_clicked();
    void decline_button_clicked();

    // The English text, and what the page shows in the user's language.
    static const QString FETCHING_TEXT;
    static QString fetching_text();

signals:
    // After each fetch, with its outcome.
    void license_loaded_signal(bool success);
    // Accept: the installation may go on.
    void accepted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void license_fetched(bool loaded);
    void show_buttons(bool license_shown);

    bool fetch_scheduled = false;
    QStringList license_urls_; // the licence on every mirror, the primary's first
    VeskLabel *title_label_;
    VeskMDTextViewer *text_viewer_;
    ActionButton *accept_button_;
    ActionButton *decline_button_;
    ActionButton *cancel_button_;
    HContainer *button_container_;
};

} // namespace vesk::pages::install
