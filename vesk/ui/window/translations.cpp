// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <iterator>

namespace vesk {

namespace {

// This must equal the context in every QT_TRANSLATE_NOOP below, or translate() finds no entry for
// the extracted lines.
const char *const engine_context = "vesk::EngineText";

// The engine's lines that the window shows, as the engine writes them (it stays English, for
// its log). "%1" stands for what a line carries besides its words: a version, a component's
// name or an error's own text. A line of the engine that is missing here is shown in English
// (tst_translations holds the lines of each flow's runs against this table).
const char *const engine_lines[] = {
    // install
    QT_TRANSLATE_NOOP("vesk::EngineText", "Fetching latest versions..."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Downloading Pictoriva - %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Installing Pictoriva - %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Downloading AI Models [%1]"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Installing AI Models [%1]"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Downloading Application Binaries [%1]"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Installing Application Binaries"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Writing Application Configuration"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Setting User Permissions"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Creating registry entries"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Creating Start Menu shortcut"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Creating Desktop shortcut"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Finalizing installation"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva - %1 installed successfully."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error initializing installer."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error creating application folders."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error downloading the application."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error Installing the application."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error downloading application models."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error Installing Application Models."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error downloading application binaries."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error Installing Application Binaries."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error exporting application configuration to file."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Warning: Unable to set user permissions on installation folder."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error creating registry entries."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error creating Start Menu shortcut."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error creating Desktop shortcut."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to download the application, please check your internet "
                      "connection. If the problem persists, please try again later, it may be a "
                      "temporary issue on our end."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to download the models, please check your internet connection. If "
                      "the problem persists, please try again later, it may be a temporary issue "
                      "on our end."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to download the binaries, please check your internet connection. "
                      "If the problem persists, please try again later, it may be a temporary "
                      "issue on our end."),
    // update
    QT_TRANSLATE_NOOP("vesk::EngineText", "Reading application configuration..."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Preparing Update for Pictoriva"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Downloading Pictoriva - Models [%1]"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Downloading Pictoriva - Binaries [%1]"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Updating Pictoriva to %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Updating Pictoriva Models to %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Updating Pictoriva Binaries to %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Setting user permissions"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Cleaning up temporary files..."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva Updated Successfully."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva is already up-to-date."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva is already up-to-date!"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva is not installed."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error initializing updater."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error downloading %1."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to download %1, please check your internet connection. If the "
                      "problem persists, please try again later, it may be a temporary issue on "
                      "our end."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to update %1, Updater may not have the necessary permissions."),
    QT_TRANSLATE_NOOP("vesk::EngineText",
                      "Unable to create shortcuts, Updater may not have the necessary "
                      "permissions."),
    // uninstall
    QT_TRANSLATE_NOOP("vesk::EngineText", "Uninstalling Pictoriva"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Removing application components"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Removing desktop shortcut"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Removing Start Menu shortcut"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Removing registry entries"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Pictoriva uninstalled successfully."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error reading application configuration."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error removing desktop shortcut."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error removing Start Menu shortcut."),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error removing registry entries"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error uninstalling Pictoriva: %1"),
    QT_TRANSLATE_NOOP("vesk::EngineText", "Error uninstalling Pictoriva"),
    // any flow
    QT_TRANSLATE_NOOP("vesk::EngineText", "An unexpected error occurred."),
};

// The part of line that pattern's "%1" stands for, when line is pattern with something there.
bool match(const QString &pattern, const QString &line, QString *rest)
{
    // Only the first "%1" splits the pattern. A pattern without one must equal the whole line and
    // leaves rest untouched, so it stays null for the caller.
    const qsizetype at = pattern.indexOf(QLatin1String("%1"));
    if (at < 0)
        return pattern == line;
    const QString before = pattern.left(at);
    const QString after = pattern.mid(at + 2);
    // The strict size test demands at least one character where "%1" stands, and it stops before
    // and after from overlapping in a short line. "Error downloading %1." splits into an
    // 18-character before and "." after, so "Error downloading ." fails, while "Error downloading
    // models." (25 characters) yields rest "models", mid(18, 25 - 18 - 1).
    if (line.size() <= before.size() + after.size() || !line.startsWith(before)
        || !line.endsWith(after))
        return false;
    *rest = line.mid(before.size(), line.size() - before.size() - after.size());
    return true;
}

} // namespace

QStringList shipped_languages()
{
    // A fixed list: it is not read from the resources.
    return {QStringLiteral("de"), QStringLiteral("ja")};
}

QString install_translations(QCoreApplication &app, const QLocale &locale)
{
    // The user's languages in their order of preference: English, which needs no translation,
    // counts like any other, so "en_US:de" stays English.
    for (const QString &language : locale.uiLanguages()) {
        const QLocale preferred(language);
        // The C locale counts as English too. The loop stops at the first English entry even when
        // a later language has a translation, and an empty language list also ends in English.
        if (preferred.language() == QLocale::English || preferred.language() == QLocale::C)
            return {};
        // Parented to app, so a translator that is kept lives as long as the application. One that
        // fails to load is deleted at once, so nothing is left behind.
        auto *translator = new QTranslator(&app);
        // QTranslator::load with a locale tries the base name plus "_" and each form of that
        // locale's languages under the resource folder, the more specific name first, for example
        // "de_DE" before "de".
        if (translator->load(preferred, QStringLiteral("pictoriva"), QStringLiteral("_"),
                             QStringLiteral(":/translations"))) {
            QCoreApplication::installTranslator(translator);
            // This returns the language of the file actually loaded, which may be less specific
            // than the preferred name.
            return translator->language();
        }
        delete translator;
    }
    return {};
}

bool install_translation_file(QCoreApplication &app, const QString &qm_file)
{
    auto *translator = new QTranslator(&app);
    // A file that fails to load is not installed, and any translator already installed stays in
    // effect.
    if (!translator->load(qm_file)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString translate_engine_text(const QString &line)
{
    // The pattern with the most words wins: "Downloading Pictoriva - Models [%1]" over
    // "Downloading Pictoriva - %1".
    const char *best = nullptr;
    QString best_rest;
    // Every pattern is tried against the line. Only a strictly longer source replaces the best, so
    // of two matches of equal length the earlier one in the table wins.
    for (const char *source : engine_lines) {
        // rest is fresh for each pattern, so a pattern without "%1" leaves it null and marks the
        // match as exact.
        QString rest;
        if (match(QString::fromUtf8(source), line, &rest)
            && (!best || qstrlen(source) > qstrlen(best))) {
            best = source;
            best_rest = rest;
        }
    }
    // A line matching no pattern comes back unchanged, in English.
    if (!best)
        return line;
    // Without an installed translation for this source, translate returns the English source, and
    // arg still fills in the rest.
    const QString translated = QCoreApplication::translate(engine_context, best);
    // What the line carries besides its words may itself be a line of the engine's (the
    // component in "Error downloading %1.") or an error's own text, which stays English.
    return best_rest.isNull() ? translated : translated.arg(translate_engine_text(best_rest));
}

} // namespace vesk
