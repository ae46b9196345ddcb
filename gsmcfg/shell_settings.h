#pragma once

#include <QString>

namespace platform {
class IniFile;
}

namespace gsm {

// What the GSM configurator remembers between runs, in the ini file named after the program,
// section "Main".
struct ShellSettings
{
    QString comPort;          // the chosen port item's text (a device path), empty for none
    bool usb = true;
    bool gprs = false;
    QString ip = QStringLiteral("0.0.0.0");
    int tcpPort = 10080;
    bool detectCOM = true;
    bool withDebug = false;   // read only: switches the traffic trace on

    // Reads the section; false (and the defaults kept) when the file or the section is missing.
    bool read(const platform::IniFile &ini);
    // Writes the section (WithDebug is left as the technician set it).
    void write(platform::IniFile &ini) const;

    // "XJGSMCFG.ini" for the program XJGSMCFG (an ".exe" is replaced, in any letter case).
    static QString iniFileName(const QString &programFileName);
    static QString iniPath(); // beside the program
};

} // namespace gsm
