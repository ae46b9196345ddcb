#pragma once

#include <QString>

namespace platform {
class IniFile;
}

namespace gsm {

// Presets of the form that come from the settings file (built-in values as defaults);
// read, never written, never logged.
struct FormPresets
{
    QString authorizationCode = QStringLiteral("2947");
    QString apiKey = QStringLiteral("3d0f5b17-c84a-4e2d-9f61-b0a8d4c3e215");
    QString dataServer1;
    QString dataServer2;
    QString nurServer;
    QString ntpServer = QStringLiteral("pool.ntp.org");
};

// What the GSM configurator remembers between runs, in the ini file named after the program,
// section "Main".
struct ShellSettings
{
    QString comPort; // the chosen port item's text (a device path), empty for none
    bool usb = true;
    bool gprs = false;
    QString ip = QStringLiteral("0.0.0.0");
    int tcpPort = 10080;
    bool detectCOM = true;
    bool withDebug = false; // read only: switches the traffic trace on
    FormPresets presets;    // read only

    // Reads the section; false (and the defaults kept) when the file or the section is missing.
    bool read(const platform::IniFile &ini);
    // Writes the section (WithDebug is left as the technician set it).
    void write(platform::IniFile &ini) const;

    // "XJGSMCFG.ini" for the program XJGSMCFG (an ".exe" is replaced, in any letter case).
    static QString iniFileName(const QString &programFileName);
    static QString iniPath(); // beside the program
};

} // namespace gsm
