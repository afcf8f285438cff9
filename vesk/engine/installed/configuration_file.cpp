// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/installed/configuration_file.h"

#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/release/release_rollout.h"

#include <QFile>
#include <QSaveFile>

#include <cstdint>
#include <stdexcept>

namespace vesk {

namespace {

// Written beside the old file and renamed over it, so a crash or a full disk leaves either
// the old or the new file, never a partial one. The reason when it cannot be written.
std::optional<QString> write_compact(const QString &path, const nlohmann::ordered_json &config)
{
    QSaveFile file(path);
    // Unbuffered: a failing write must be seen here, not lost in a flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString() + ": " + path;
    // A short write or a failed commit returns the error text without committing; QSaveFile then
    // discards its temporary file, so the file at path is left as it was.
    const std::string text = to_compact_ascii_json(config);
    if (file.write(text.data(), static_cast<qint64>(text.size()))
            != static_cast<qint64>(text.size())
        || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

// The path is the user data directory joined with the configuration file name by the rules of
// configuration.os. Only a reference to the diagnostics sink is kept, so the sink must outlive
// this object.
ConfigurationFile::ConfigurationFile(const Configuration &configuration,
                                     DiagnosticSink &diagnostics)
    : path_(join_path(configuration.os,
                      {configuration.paths.user_data_dir, configuration.paths.config_filename}))
    , diagnostics_(diagnostics)
{ }

// Every failure here, whether open, read, a parse error from the library or a top-level value that
// is not an object, is caught and turned into exactly one error line, and the result is then
// nullopt.
std::optional<nlohmann::ordered_json> ConfigurationFile::read() const
{
    QFile file(path_);
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString() + ": " + file.fileName();
    } else {
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            error = file.errorString();
        } else {
            try {
                return read_configuration_text(std::string_view(
                    content.constData(), static_cast<std::size_t>(content.size())));
            } catch (const std::exception &thrown) {
                error = QString::fromUtf8(thrown.what());
            }
        }
    }
    diagnostics_.error(QStringLiteral("Error reading versions from file: ") + error);
    return std::nullopt;
}

// The current file is read first, so keys this call does not set are kept. An empty version string
// leaves that version as it is, and each entry of files replaces that component's record.
bool ConfigurationFile::update_versions(const QString &application, const QString &models,
                                        const QString &binaries,
                                        const std::map<Component, InstalledFiles> &files) const
{
    std::optional<nlohmann::ordered_json> config = read();
    std::optional<QString> error;
    // An unreadable file and an empty object {} are both refused. After a failed read, read() has
    // already logged its own line, so two error lines appear.
    if (!config || config->empty()) {
        error = QStringLiteral("Current configuration is not available.");
    } else {
        if (!application.isEmpty())
            (*config)["application_version"] = application.toStdString();
        if (!models.isEmpty())
            (*config)["model_version"] = models.toStdString();
        if (!binaries.isEmpty())
            (*config)["binaries_version"] = binaries.toStdString();
        for (const auto &[component, record] : files)
            set_installed_files(*config, component, record);
        error = write_compact(path_, *config);
    }
    if (error) {
        diagnostics_.error(QStringLiteral("Error updating application config: ") + *error);
        return false;
    }
    diagnostics_.info(QStringLiteral("Application configuration updated successfully."));
    return true;
}

// The bucket is written into the current file with the same read, refuse-when-empty and
// atomic-write steps as update_versions, and every other key is kept.
bool ConfigurationFile::store_rollout_bucket(int bucket) const
{
    std::optional<nlohmann::ordered_json> config = read();
    std::optional<QString> error;
    if (!config || config->empty()) {
        error = QStringLiteral("Current configuration is not available.");
    } else {
        (*config)[ROLLOUT_BUCKET_KEY] = bucket;
        error = write_compact(path_, *config);
    }
    if (error) {
        diagnostics_.error(QStringLiteral("Error updating application config: ") + *error);
        return false;
    }
    diagnostics_.info("Rollout bucket " + QString::number(bucket)
                      + " drawn for this installation and kept in " + path_);
    return true;
}

// Builds a new configuration from nothing, so any earlier file contents are replaced; a version
// without a value is stored as an empty string.
bool ConfigurationFile::write_installation(const ComponentVersions &versions,
                                           const QString &install_directory,
                                           const std::map<Component, InstalledFiles> &files) const
{
    nlohmann::ordered_json config;
    config["application_version"] = versions.application.value_or(QString()).toStdString();
    config["model_version"] = versions.models.value_or(QString()).toStdString();
    config["binaries_version"] = versions.binaries.value_or(QString()).toStdString();
    config["install_directory"] = install_directory.toStdString();
    try {
        // If the bucket cannot be drawn, this only logs a warning and the file is still written
        // without the key.
        config[ROLLOUT_BUCKET_KEY] = release::draw_rollout_bucket();
    } catch (const std::exception &thrown) {
        // The first update that needs a bucket draws it then.
        diagnostics_.warning(QStringLiteral("No rollout bucket drawn: ")
                             + QString::fromUtf8(thrown.what()));
    }
    for (const auto &[component, record] : files)
        set_installed_files(config, component, record);
    if (const std::optional<QString> error = write_compact(path_, config)) {
        diagnostics_.error(QStringLiteral("Error exporting application configuration to file: ")
                           + *error);
        return false;
    }
    return true;
}

// Invalid JSON throws the library's parse error; valid JSON that is not an object, such as [] or
// 5, throws std::runtime_error.
nlohmann::ordered_json read_configuration_text(std::string_view content)
{
    auto parsed = nlohmann::ordered_json::parse(content.begin(), content.end());
    if (!parsed.is_object())
        throw std::runtime_error("the configuration is not a JSON object");
    return parsed;
}

std::optional<int> rollout_bucket_of(const nlohmann::ordered_json &config)
{
    const auto bucket = config.find(ROLLOUT_BUCKET_KEY);
    // Only integer JSON numbers count: 12.0 or "12" yields nullopt. The value is read as 64-bit,
    // so it is range-checked by is_rollout_bucket before it is narrowed to int.
    if (bucket == config.end() || !bucket->is_number_integer())
        return std::nullopt;
    const auto value = bucket->get<std::int64_t>();
    if (!release::is_rollout_bucket(value))
        return std::nullopt;
    return static_cast<int>(value);
}

Outcome<QString> configured_install_directory(const std::optional<nlohmann::ordered_json> &config)
{
    if (!config)
        return Failure {{}, QStringLiteral("The application configuration has not been read.")};
    const auto install_directory = config->find("install_directory");
    // A key that is missing, not a string, or an empty string all lead to the same failure, so a
    // success always carries a non-empty directory.
    if (install_directory == config->end() || !install_directory->is_string()
        || install_directory->get<std::string>().empty())
        return Failure {{}, QStringLiteral("The configuration file names no install directory.")};
    return QString::fromStdString(install_directory->get<std::string>());
}

} // namespace vesk
