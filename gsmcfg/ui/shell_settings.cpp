/*
 * Loads and saves the configurator's settings in section Main of an ini file. read replaces the
 * struct's values with those it can interpret, while write stores the connection choices and
 * leaves the debug switch and the form presets alone. The two are not mirror images: the port
 * gains quotes on writing, and DetectCOM is stored just when it is off.
 */
#include "shell_settings.h"

#include "platform/base_folder.h"
#include "platform/ini_file.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

namespace gsm {

namespace {

const QString kMain = QStringLiteral("Main");

// A Boolean text as the settings file holds it: "0"/"1" (any integer), or False/True.
std::optional<bool> boolText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // "2" gives true and "0" false; text such as "yes" gives nullopt, which leaves the fallback to
    // the caller.
    int v = 0;
    if (platform::strToIntOk(t, &v))
        return v != 0;
    return std::nullopt;
}

} // namespace

bool ShellSettings::read(const platform::IniFile &ini)
{
    if (!ini.sectionExists(kMain))
        return false;
    if (ini.valueExists(kMain, QStringLiteral("DetectCOM"))) {
        const auto v = boolText(ini.readString(kMain, QStringLiteral("DetectCOM")));
        // Detection goes off just for a text that reads as false: "0" turns it off, while an
        // unreadable text leaves it on.
        detectCOM = !(v && !*v);
    }
    // The ini layer removes the single quotes. A port that is not a device path (a Windows
    // "COM 1", say) selects nothing.
    const QString port = ini.readString(kMain, QStringLiteral("ComPort")).trimmed();
    comPort = port.startsWith(u'/') ? port : QString();
    // A missing key counts as "1", so true; unreadable text leaves the field as it was.
    if (const auto v = boolText(ini.readString(kMain, QStringLiteral("USB"), QStringLiteral("1"))))
        usb = *v;
    if (const auto v = boolText(ini.readString(kMain, QStringLiteral("GPRS"), QStringLiteral("0"))))
        gprs = *v;
    ip = ini.readString(kMain, QStringLiteral("IP"), QStringLiteral("0.0.0.0"));
    tcpPort = ini.readInteger(kMain, QStringLiteral("TCPPort"), 10080);
    if (ini.valueExists(kMain, QStringLiteral("WithDebug"))) {
        if (const auto v = boolText(ini.readString(kMain, QStringLiteral("WithDebug"))))
            withDebug = *v;
    }
    // The current value doubles as the default, so a missing key keeps the built-in preset.
    const auto preset = [&](const char *key, QString &value) {
        value = ini.readString(kMain, QString::fromLatin1(key), value);
    };
    preset("DefaultAuthorizationCode", presets.authorizationCode);
    preset("DefaultAPIKey", presets.apiKey);
    preset("DefaultDataServer1", presets.dataServer1);
    preset("DefaultDataServer2", presets.dataServer2);
    preset("DefaultNURServer", presets.nurServer);
    preset("DefaultNTPServer", presets.ntpServer);
    return true;
}

void ShellSettings::write(platform::IniFile &ini) const
{
    ini.writeString(kMain, QStringLiteral("ComPort"), QStringLiteral("'%1'").arg(comPort));
    ini.writeBool(kMain, QStringLiteral("USB"), usb);
    ini.writeBool(kMain, QStringLiteral("GPRS"), gprs);
    ini.writeString(kMain, QStringLiteral("IP"), ip);
    ini.writeInteger(kMain, QStringLiteral("TCPPort"), tcpPort);
    // On is the default, so the key is removed; a later read into a fresh struct finds none and
    // keeps true.
    if (detectCOM)
        ini.deleteKey(kMain, QStringLiteral("DetectCOM"));
    else
        ini.writeBool(kMain, QStringLiteral("DetectCOM"), false);
}

QString ShellSettings::iniFileName(const QString &programFileName)
{
    QString name = programFileName;
    // Other dots stay: "tool.v2" becomes "tool.v2.ini".
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".ini");
}

QString ShellSettings::iniPath()
{
    return platform::besideProgram(
        iniFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

} // namespace gsm
