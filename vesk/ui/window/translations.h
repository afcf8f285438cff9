// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The window speaks the user's language: the translations built from vesk/ui/translations/*.ts
// are resources of the application; the first of the system's user-interface languages that
// has one is loaded (on Linux the LANGUAGE, LC_ALL, LC_MESSAGES and LANG variables, on Windows
// the user's display languages), else the window stays in English, the source language. Log
// files and diagnostic lines are never translated.

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

namespace vesk {

// The languages shipped besides English ("de", "ja").
QStringList shipped_languages();

// Loads the translation for locale's user-interface languages into a translator owned by app and
// installs it; returns the language loaded, or an empty text for English.
QString install_translations(QCoreApplication &app, const QLocale &locale = QLocale::system());

// Loads a compiled translation file (a .qm file or resource) instead, for tests and the
// pseudo-translation; returns false when it cannot be read.
bool install_translation_file(QCoreApplication &app, const QString &qm_file);

// A status line or message of the engine (English, as the engine reports and logs it) in the
// user's language: the whole line when the translations know it, else the known start of it
// with the rest (a version, a path, an error's own text) kept as it is.
QString translate_engine_text(const QString &line);

} // namespace vesk
