#include "meter/service_conf.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/message_text.h"

#include <QMutex>
#include <QSet>
#include <QString>

namespace meter {

namespace {

const QString Service = QStringLiteral("SERVICE");

// A settings file that is there but cannot be read (not a regular file, too large, not text) is
// read as empty, so every setting takes its default; the user is told once for each file and
// reason, in a box whose words are a line of the program's daily log.
platform::IniFile open(const char *file)
{
    platform::IniFile ini(platform::besideProgram(QString::fromLatin1(file)));
    if (ini.loadFailed()) {
        static QMutex lock;
        static QSet<QString> told;
        const QString message =
            QStringLiteral("Nie można odczytać pliku %1\nUżyto ustawień domyślnych.").arg(ini.loadError());
        bool first = false;
        {
            const QMutexLocker locker(&lock);
            first = !told.contains(message);
            told.insert(message);
        }
        if (first) {
            platform::writeProgramLog(QString::fromLatin1(file), platform::logLine(message));
            platform::dialogs().notify(message, platform::MsgKind::Warning);
        }
    }
    return ini;
}

bool serviceSwitch(const char *key)
{
    try {
        return open("service.ini").readInteger(Service, QString::fromLatin1(key), 0) == 1;
    } catch (...) {
        return false;
    }
}

int serviceInteger(const char *key, int def)
{
    try {
        return open("service.ini").readInteger(Service, QString::fromLatin1(key), def);
    } catch (...) {
        return def;
    }
}

QByteArray serviceText(const char *key, const char *def)
{
    try {
        const QString v =
            open("service.ini").readString(Service, QString::fromLatin1(key), QString::fromLatin1(def));
        return v.toLatin1();
    } catch (...) {
        return def;
    }
}

} // namespace

bool TServiceConf::ServiceDebug()
{
    return serviceSwitch("ServiceDebug");
}

bool TServiceConf::PortServiceDebug()
{
    return serviceSwitch("PortServiceDebug");
}

int TServiceConf::GetTCPTimeout()
{
    try {
        return open("global.ini")
            .readInteger(QStringLiteral("TCP"), QStringLiteral("Timeout"), DefaultTCPTimeout);
    } catch (...) {
        return DefaultTCPTimeout;
    }
}

QByteArray TServiceConf::ForeignPassword()
{
    return serviceText("ForeignPassword", DefaultForeignPassword);
}

int TServiceConf::HandshakeAddend()
{
    return serviceInteger("HandshakeAddend", DefaultHandshakeAddend);
}

int TServiceConf::HandshakeModulus()
{
    const int m = serviceInteger("HandshakeModulus", DefaultHandshakeModulus);
    return m > 0 ? m : DefaultHandshakeModulus;
}

QByteArray TServiceConf::ReadAnswer()
{
    return serviceText("ReadAnswer", DefaultReadAnswer);
}

QByteArray TServiceConf::StaticSeed()
{
    return serviceText("StaticSeed", DefaultStaticSeed);
}

} // namespace meter
