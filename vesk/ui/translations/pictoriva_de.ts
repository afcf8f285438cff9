<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>vesk::EngineText</name>
    <message>
        <source>Fetching latest versions...</source>
        <translation>Neueste Versionen werden abgerufen …</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - %1</source>
        <translation>Pictoriva wird heruntergeladen – %1</translation>
    </message>
    <message>
        <source>Installing Pictoriva - %1</source>
        <translation>Pictoriva wird installiert – %1</translation>
    </message>
    <message>
        <source>Downloading AI Models [%1]</source>
        <translation>KI-Modelle werden heruntergeladen [%1]</translation>
    </message>
    <message>
        <source>Installing AI Models [%1]</source>
        <translation>KI-Modelle werden installiert [%1]</translation>
    </message>
    <message>
        <source>Downloading Application Binaries [%1]</source>
        <translation>Programmdateien werden heruntergeladen [%1]</translation>
    </message>
    <message>
        <source>Installing Application Binaries</source>
        <translation>Programmdateien werden installiert</translation>
    </message>
    <message>
        <source>Writing Application Configuration</source>
        <translation>Anwendungskonfiguration wird geschrieben</translation>
    </message>
    <message>
        <source>Setting User Permissions</source>
        <translation>Benutzerberechtigungen werden gesetzt</translation>
    </message>
    <message>
        <source>Creating registry entries</source>
        <translation>Registrierungseinträge werden erstellt</translation>
    </message>
    <message>
        <source>Creating Start Menu shortcut</source>
        <translation>Startmenü-Verknüpfung wird erstellt</translation>
    </message>
    <message>
        <source>Creating Desktop shortcut</source>
        <translation>Desktop-Verknüpfung wird erstellt</translation>
    </message>
    <message>
        <source>Finalizing installation</source>
        <translation>Installation wird abgeschlossen</translation>
    </message>
    <message>
        <source>Pictoriva - %1 installed successfully.</source>
        <translation>Pictoriva – %1 wurde erfolgreich installiert.</translation>
    </message>
    <message>
        <source>Error initializing installer.</source>
        <translation>Fehler beim Initialisieren des Installationsprogramms.</translation>
    </message>
    <message>
        <source>Error creating application folders.</source>
        <translation>Fehler beim Anlegen der Anwendungsordner.</translation>
    </message>
    <message>
        <source>Error downloading the application.</source>
        <translation>Fehler beim Herunterladen der Anwendung.</translation>
    </message>
    <message>
        <source>Error Installing the application.</source>
        <translation>Fehler beim Installieren der Anwendung.</translation>
    </message>
    <message>
        <source>Error downloading application models.</source>
        <translation>Fehler beim Herunterladen der Anwendungsmodelle.</translation>
    </message>
    <message>
        <source>Error Installing Application Models.</source>
        <translation>Fehler beim Installieren der Anwendungsmodelle.</translation>
    </message>
    <message>
        <source>Error downloading application binaries.</source>
        <translation>Fehler beim Herunterladen der Programmdateien.</translation>
    </message>
    <message>
        <source>Error Installing Application Binaries.</source>
        <translation>Fehler beim Installieren der Programmdateien.</translation>
    </message>
    <message>
        <source>Error exporting application configuration to file.</source>
        <translation>Fehler beim Speichern der Anwendungskonfiguration.</translation>
    </message>
    <message>
        <source>Warning: Unable to set user permissions on installation folder.</source>
        <translation>Warnung: Die Benutzerberechtigungen für den Installationsordner konnten nicht gesetzt werden.</translation>
    </message>
    <message>
        <source>Error creating registry entries.</source>
        <translation>Fehler beim Erstellen der Registrierungseinträge.</translation>
    </message>
    <message>
        <source>Error creating Start Menu shortcut.</source>
        <translation>Fehler beim Erstellen der Startmenü-Verknüpfung.</translation>
    </message>
    <message>
        <source>Error creating Desktop shortcut.</source>
        <translation>Fehler beim Erstellen der Desktop-Verknüpfung.</translation>
    </message>
    <message>
        <source>Unable to download the application, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>Die Anwendung konnte nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung. Wenn das Problem bestehen bleibt, versuchen Sie es später erneut; es kann sich um eine vorübergehende Störung bei uns handeln.</translation>
    </message>
    <message>
        <source>Unable to download the models, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>Die Modelle konnten nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung. Wenn das Problem bestehen bleibt, versuchen Sie es später erneut; es kann sich um eine vorübergehende Störung bei uns handeln.</translation>
    </message>
    <message>
        <source>Unable to download the binaries, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>Die Programmdateien konnten nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung. Wenn das Problem bestehen bleibt, versuchen Sie es später erneut; es kann sich um eine vorübergehende Störung bei uns handeln.</translation>
    </message>
    <message>
        <source>Reading application configuration...</source>
        <translation>Anwendungskonfiguration wird gelesen …</translation>
    </message>
    <message>
        <source>Preparing Update for Pictoriva</source>
        <translation>Aktualisierung von Pictoriva wird vorbereitet</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - Models [%1]</source>
        <translation>Pictoriva wird heruntergeladen – Modelle [%1]</translation>
    </message>
    <message>
        <source>Downloading Pictoriva - Binaries [%1]</source>
        <translation>Pictoriva wird heruntergeladen – Programmdateien [%1]</translation>
    </message>
    <message>
        <source>Updating Pictoriva to %1</source>
        <translation>Pictoriva wird auf %1 aktualisiert</translation>
    </message>
    <message>
        <source>Updating Pictoriva Models to %1</source>
        <translation>Pictoriva-Modelle werden auf %1 aktualisiert</translation>
    </message>
    <message>
        <source>Updating Pictoriva Binaries to %1</source>
        <translation>Pictoriva-Programmdateien werden auf %1 aktualisiert</translation>
    </message>
    <message>
        <source>Setting user permissions</source>
        <translation>Benutzerberechtigungen werden gesetzt</translation>
    </message>
    <message>
        <source>Cleaning up temporary files...</source>
        <translation>Temporäre Dateien werden entfernt …</translation>
    </message>
    <message>
        <source>Pictoriva Updated Successfully.</source>
        <translation>Pictoriva wurde erfolgreich aktualisiert.</translation>
    </message>
    <message>
        <source>Pictoriva is already up-to-date.</source>
        <translation>Pictoriva ist bereits auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Pictoriva is already up-to-date!</source>
        <translation>Pictoriva ist bereits auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>Pictoriva is not installed.</source>
        <translation>Pictoriva ist nicht installiert.</translation>
    </message>
    <message>
        <source>Error initializing updater.</source>
        <translation>Fehler beim Initialisieren der Aktualisierung.</translation>
    </message>
    <message>
        <source>Error downloading %1.</source>
        <translation>Fehler beim Herunterladen von %1.</translation>
    </message>
    <message>
        <source>Unable to download %1, please check your internet connection. If the problem persists, please try again later, it may be a temporary issue on our end.</source>
        <translation>%1 konnte nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung. Wenn das Problem bestehen bleibt, versuchen Sie es später erneut; es kann sich um eine vorübergehende Störung bei uns handeln.</translation>
    </message>
    <message>
        <source>Unable to update %1, Updater may not have the necessary permissions.</source>
        <translation>%1 konnte nicht aktualisiert werden. Der Aktualisierung fehlen möglicherweise die nötigen Berechtigungen.</translation>
    </message>
    <message>
        <source>Unable to create shortcuts, Updater may not have the necessary permissions.</source>
        <translation>Die Verknüpfungen konnten nicht erstellt werden. Der Aktualisierung fehlen möglicherweise die nötigen Berechtigungen.</translation>
    </message>
    <message>
        <source>Uninstalling Pictoriva</source>
        <translation>Pictoriva wird deinstalliert</translation>
    </message>
    <message>
        <source>Removing application components</source>
        <translation>Anwendungskomponenten werden entfernt</translation>
    </message>
    <message>
        <source>Removing desktop shortcut</source>
        <translation>Desktop-Verknüpfung wird entfernt</translation>
    </message>
    <message>
        <source>Removing Start Menu shortcut</source>
        <translation>Startmenü-Verknüpfung wird entfernt</translation>
    </message>
    <message>
        <source>Removing registry entries</source>
        <translation>Registrierungseinträge werden entfernt</translation>
    </message>
    <message>
        <source>Pictoriva uninstalled successfully.</source>
        <translation>Pictoriva wurde erfolgreich deinstalliert.</translation>
    </message>
    <message>
        <source>Error reading application configuration.</source>
        <translation>Fehler beim Lesen der Anwendungskonfiguration.</translation>
    </message>
    <message>
        <source>Error removing desktop shortcut.</source>
        <translation>Fehler beim Entfernen der Desktop-Verknüpfung.</translation>
    </message>
    <message>
        <source>Error removing Start Menu shortcut.</source>
        <translation>Fehler beim Entfernen der Startmenü-Verknüpfung.</translation>
    </message>
    <message>
        <source>Error removing registry entries</source>
        <translation>Fehler beim Entfernen der Registrierungseinträge</translation>
    </message>
    <message>
        <source>Error uninstalling Pictoriva: %1</source>
        <translation>Fehler beim Deinstallieren von Pictoriva: %1</translation>
    </message>
    <message>
        <source>Error uninstalling Pictoriva</source>
        <translation>Fehler beim Deinstallieren von Pictoriva</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>vesk::MainWindow</name>
    <message>
        <source>%1 - Application Manager</source>
        <translation>%1 – Anwendungsverwaltung</translation>
    </message>
    <message>
        <source>Application Manager - %1</source>
        <translation>Anwendungsverwaltung – %1</translation>
    </message>
</context>
<context>
    <name>vesk::SideBar</name>
    <message>
        <source>%1 banner</source>
        <translation>%1-Banner</translation>
    </message>
</context>
<context>
    <name>vesk::VeskMDTextViewer</name>
    <message>
        <source>Unable to Fetch Data, Please check your internet connection.</source>
        <translation>Die Daten konnten nicht abgerufen werden. Bitte prüfen Sie Ihre Internetverbindung.</translation>
    </message>
</context>
<context>
    <name>vesk::pages::EndPages</name>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>vesk::pages::FlowErrorPage</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Proxy:</source>
        <translation>Proxy:</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Try again through the proxy in the field.</source>
        <translation>Erneut über den Proxy im Feld versuchen.</translation>
    </message>
    <message>
        <source>no proxy</source>
        <translation>kein Proxy</translation>
    </message>
    <message>
        <source>your system&apos;s proxy settings</source>
        <translation>die Proxy-Einstellungen Ihres Systems</translation>
    </message>
    <message>
        <source>The proxy to try again through, such as http://proxy.example.com:8080. Empty: %1.</source>
        <translation>Der Proxy für den nächsten Versuch, etwa http://proxy.example.com:8080. Leer: %1.</translation>
    </message>
</context>
<context>
    <name>vesk::pages::FlowFinishPage</name>
    <message>
        <source>Success</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Launch</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Start %1 and close this window.</source>
        <translation>%1 starten und dieses Fenster schließen.</translation>
    </message>
</context>
<context>
    <name>vesk::pages::HomePage</name>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Install %1 on this computer.</source>
        <translation>%1 auf diesem Computer installieren.</translation>
    </message>
    <message>
        <source>Bring the installed %1 up to date.</source>
        <translation>Das installierte %1 auf den neuesten Stand bringen.</translation>
    </message>
    <message>
        <source>Remove %1 from this computer.</source>
        <translation>%1 von diesem Computer entfernen.</translation>
    </message>
    <message>
        <source>Checking the installation...</source>
        <translation>Die Installation wird geprüft...</translation>
    </message>
    <message>
        <source>%1 %2 is whole and up to date.</source>
        <translation>%1 %2 ist vollständig und aktuell.</translation>
    </message>
    <message>
        <source>An update to %1 is offered.</source>
        <translation>Ein Update auf %1 wird angeboten.</translation>
    </message>
    <message>
        <source>new components</source>
        <translation>neue Komponenten</translation>
    </message>
    <message>
        <source>The server cannot be reached: the installation was not checked for updates.</source>
        <translation>Der Server ist nicht erreichbar: Die Installation wurde nicht auf Updates geprüft.</translation>
    </message>
    <message>
        <source>%1 is not installed.</source>
        <translation>%1 ist nicht installiert.</translation>
    </message>
    <message>
        <source>The installation could not be checked.</source>
        <translation>Die Installation konnte nicht geprüft werden.</translation>
    </message>
    <message numerus="yes">
        <source>%n installed file(s) damaged or missing.</source>
        <translation>
            <numerusform>%n installierte Datei beschädigt oder fehlend.</numerusform>
            <numerusform>%n installierte Dateien beschädigt oder fehlend.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::ErrorPage</name>
    <message>
        <source>Installation Failed</source>
        <translation>Installation fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::FinishPage</name>
    <message>
        <source>%1 Installed Successfully!</source>
        <translation>%1 wurde erfolgreich installiert!</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::InstallPage</name>
    <message>
        <source>Installation Path:</source>
        <translation>Installationspfad:</translation>
    </message>
    <message>
        <source>Current:</source>
        <translation>Aktuell:</translation>
    </message>
    <message>
        <source>Current step</source>
        <translation>Aktueller Schritt</translation>
    </message>
    <message>
        <source>Total:</source>
        <translation>Gesamt:</translation>
    </message>
    <message>
        <source>Whole installation</source>
        <translation>Gesamte Installation</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Install %1 into the installation path.</source>
        <translation>%1 in den Installationspfad installieren.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Choose the installation path.</source>
        <translation>Den Installationspfad auswählen.</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>In Arbeit</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Ordner auswählen</translation>
    </message>
</context>
<context>
    <name>vesk::pages::install::LicensePage</name>
    <message>
        <source>Fetching License Agreement...</source>
        <translation>Lizenzvereinbarung wird abgerufen …</translation>
    </message>
    <message>
        <source>License Agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Akzeptieren</translation>
    </message>
    <message>
        <source>Accept the license agreement and go on.</source>
        <translation>Die Lizenzvereinbarung akzeptieren und fortfahren.</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Decline the license agreement and close.</source>
        <translation>Die Lizenzvereinbarung ablehnen und schließen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>vesk::pages::uninstall::UninstallPage</name>
    <message>
        <source>The universe will bring us back together</source>
        <translation>Das Universum wird uns wieder zusammenführen</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Ready to uninstall %1.</source>
        <translation>Bereit, %1 zu deinstallieren.</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Remove %1 from this computer.</source>
        <translation>%1 von diesem Computer entfernen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::ErrorPage</name>
    <message>
        <source>Update Failed</source>
        <translation>Aktualisierung fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::FinishPage</name>
    <message>
        <source>%1 Updated Successfully!</source>
        <translation>%1 wurde erfolgreich aktualisiert!</translation>
    </message>
</context>
<context>
    <name>vesk::pages::update::UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>In Arbeit</translation>
    </message>
    <message>
        <source>Updating Application, do not close this window until the update is complete.</source>
        <translation>Die Anwendung wird aktualisiert. Schließen Sie dieses Fenster erst, wenn die Aktualisierung abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Update progress</source>
        <translation>Fortschritt der Aktualisierung</translation>
    </message>
</context>
</TS>
