// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installer's configuration: the settings of the build and the constants that follow from
// them, from the operating system and from the user's environment. make_configuration computes
// it as one value from a ConfigurationInputs value (OS name, environment, home directory,
// location of the application's files, build settings); the engine gets that value and reads
// nothing else. Start-up passes it to the window and the quiet run; load_configuration also
// publishes it as current_configuration(), which an engine reads until its owner gives it one.
//
// Paths use the separator of the configured OS ("\" for Windows, "/" otherwise), so the
// Windows and macOS tables can be computed and tested on any host.

#include "vesk/config/target_os.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vesk {

// Settings of the build (CMake cache variables PICTORIVA_*), compiled in.
struct BuildSettings
{
    // The distribution server: one HTTPS base URL with no trailing slash, or an ordered list of
    // mirrors separated by white space or ';' (neither can stand unescaped in a URL), the
    // primary first.
    QString base_url;
    QString about_url; // product web page for the uninstall entry
    // Beside the application library (HOME/..); an absolute path (a test's own CA) is used as is.
    QString ca_bundle_file_name = QStringLiteral("ca-bundle.pem");
    // The ed25519 public key (PEM text) that the versions file must be signed with; empty: the
    // versions file and its signature are not verified (developer builds).
    QString release_public_key;
    // When the build was configured (seconds since 1970, UTC): the earliest time this installer
    // can run at, so a clock set before it does not make old signed metadata look current.
    qint64 build_time = 0;
    // A transfer slower than this many bytes a second for low_speed_seconds is abandoned and
    // tried again or elsewhere; 0 turns the floor off.
    int low_speed_bytes_per_second = 1024;
    int low_speed_seconds = 30;

    static BuildSettings compiled_in();
};

// Which proxy the HTTP client goes through: the user's system settings (Windows: the current
// user's Internet Options, with a PAC script or WPAD; elsewhere the proxy variables of the
// environment), one the user named (/proxy, the error page's field) or none (/noproxy).
struct ProxySetting
{
    enum class Mode { system, given, none };
    Mode mode = Mode::system;
    QString url; // Mode::given: "http://host:port", "host:port", with "user:password@" if asked

    static ProxySetting given_proxy(QString url) { return {Mode::given, std::move(url)}; }
    static ProxySetting no_proxy() { return {Mode::none, {}}; }
    bool operator==(const ProxySetting &) const = default;
};

// Everything the configuration is a function of.
struct ConfigurationInputs
{
    QString os_name; // "Windows", "Darwin" or "Linux"; any other name is refused
    std::function<std::optional<QString>(const QString &name)> environment; // nullopt: not set
    QString home_directory;
    QString vesk_home; // the package directory "vesk" of the application's own files
    BuildSettings build;
    ProxySetting proxy; // the command line's choice

    // The running process: host OS name, process environment, QDir::homePath(), the "vesk"
    // folder beside the application library, compiled-in build settings.
    static ConfigurationInputs from_host();
};

// The configuration as one value: made once, then only read, on any thread.
struct Configuration
{
    TargetOs os = TargetOs::Linux;

    // The distribution server and how it is trusted.
    struct Server
    {
        QString base_url; // the primary mirror: what the window and the licence fetch use
        QStringList mirrors; // every base URL in the order they are tried, the primary first
        QString version_file_url;
        QString version_signature_url; // the versions file's detached signature
        QString license_file_url;
        QStringList license_file_urls; // the licence on every mirror, the primary's first
        QString about_url; // the product's web page, for the uninstall entry
        QString ca_bundle; // the only roots the HTTP client trusts
        QString release_public_key; // PEM text; empty: nothing is verified
        int timeout_seconds = 3;
        int retries = 3;
        qint64 build_time = 0; // seconds since 1970, UTC
        int low_speed_bytes_per_second = 1024; // 0: no throughput floor
        int low_speed_seconds = 30;
        ProxySetting proxy;
    } server;

    // The folders and files of an installation that do not depend on the install directory.
    struct Paths
    {
        QString home; // the "vesk" folder of the application's own files
        QString default_install_dir;
        QString user_data_dir;
        QString component_dir;
        QString binaries_dir;
        QString user_temp_dir;
        QString cache_dir;
        QString installer_filename;
        QString installer_path;
        QString config_filename;
        QString registry_key_path;
    } paths;

    QString font_file;

    // The pictures of the window, among the application's own files.
    struct Icons
    {
        QString ico; // the window icon on Windows
        QString icns; // on macOS
        QString png; // elsewhere
        QString side_banner;
        QString install;
        QString trash;
        QString update;
        QString apply;
        QString cancel;
        QString search;
        QString error;
        QString vesk_magic;
    } icons;

    // The window icon of this configuration's OS.
    QString window_icon() const;
};

// The base URLs of a build setting that lists mirrors, in order; empty entries are dropped.
QStringList split_mirror_list(const QString &setting);

// Computes the configuration from the inputs. Throws std::runtime_error with a clear message
// for an unsupported OS.
Configuration make_configuration(const ConfigurationInputs &inputs);

// Computes the configuration, publishes it as current_configuration() and returns it. Throws
// like make_configuration; nothing is published then.
std::shared_ptr<const Configuration> load_configuration(const ConfigurationInputs &inputs);

// The configuration published last; null before the first load. Only engines that were given
// none read it.
std::shared_ptr<const Configuration> current_configuration();

class VeskText
{
public:
    VeskText() = delete;
    static inline const QString APP_NAME = QStringLiteral("Pictoriva");
    static inline const QString APP_ABBREVIATION = QStringLiteral("qilm");
    static inline const QString PUBLISHER = QStringLiteral("Quorvantis");
    static inline const QString INSTALLER_VERSION = QStringLiteral("1.7.0");
};

class VeskPath
{
public:
    VeskPath() = delete;

    // Backslashes to forward slashes, for paths inside Qt style sheets.
    static QString curated_path_for_stylesheet(const QString &path);
};

class VeskSizes
{
public:
    VeskSizes() = delete;
    static constexpr int PADDING_0 = 5;
    static constexpr int PADDING_1 = 10;
    static constexpr int PADDING_2 = 20;
    static constexpr int BORDER_RADIUS_0 = 5;
    static constexpr int BORDER_RADIUS_1 = 10;
    static constexpr int BORDER_RADIUS_2 = 20;
    static constexpr int ELEMENT_THICKNESS_0 = 5;
    static constexpr int ELEMENT_THICKNESS_1 = 10;
    static constexpr int SLIDER_TRACK_WIDTH = 2;
    static constexpr int SLIDER_HANDLE_WIDTH = 14;
};

class VeskFont
{
public:
    VeskFont() = delete;
    static constexpr int EXTRALIGHT = 100;
    static constexpr int LIGHT = 200;
    static constexpr int REGULAR = 400;
    static constexpr int SEMIBOLD = 500;
    static constexpr int BOLD = 700;
    static constexpr int EXTRABOLD = 800;
    static inline const QString UNIT = QStringLiteral("px");
    static constexpr int LABEL_SIZE_0 = 11;
    static constexpr int LABEL_SIZE_1 = 13;
    static constexpr int LABEL_SIZE_2 = 15;
    static constexpr int LABEL_SIZE_3 = 18;
    static inline const QString LABEL_SPACING_UNIT = QStringLiteral("em");
    static constexpr double LABEL_SPACING_1 = 0.6;
    static constexpr double LABEL_SPACING_2 = 0.8;
};

class VeskColor
{
public:
    VeskColor() = delete;
    static inline const QString WHITE = QStringLiteral("#FFFFFF");
    static inline const QString BLACK = QStringLiteral("#000000");
    static inline const QString SHADE_0 = QStringLiteral("#1F1926");
    static inline const QString SHADE_1 = QStringLiteral("#30273B");
    static inline const QString SHADE_2 = QStringLiteral("#423551");
    static inline const QString SHADE_3 = QStringLiteral("#B9A1D6");
    static inline const QString RED_1 = QStringLiteral("#cf0c30");
    static inline const QString RED_2 = QStringLiteral("#f33e49");
    static inline const QString RED_3 = QStringLiteral("#ff6164");
    static inline const QString ORANGE_1 = QStringLiteral("#95422b");
    static inline const QString ORANGE_2 = QStringLiteral("#bb6248");
    static inline const QString ORANGE_3 = QStringLiteral("#e18367");
    static inline const QString BLUE_1 = QStringLiteral("#0073ad");
    static inline const QString BLUE_2 = QStringLiteral("#0099d5");
    static inline const QString BLUE_3 = QStringLiteral("#00c0ff");
    static inline const QString FUCHSIA_1 = QStringLiteral("#990d8e");
    static inline const QString FUCHSIA_2 = QStringLiteral("#bc3bae");
    static inline const QString FUCHSIA_3 = QStringLiteral("#df5ecf");
};

} // namespace vesk
