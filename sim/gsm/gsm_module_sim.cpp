#include "gsm_module_sim.h"

#include "platform/save_file.h"
#include "platform/time_source.h"

#include <QFile>

using namespace gsm;

namespace sim {

namespace {

QByteArray frameWithDamagedFcs(const QByteArray &payload, quint8 channel)
{
    QByteArray body;
    body += char(frAddress);
    body += char(frControl);
    body += char(channel);
    body += payload;
    const quint16 f = CalcFCS(fcsInit, body) ^ 0xFFFF ^ 0x0101;
    body += char(f & 0xFF);
    body += char(f >> 8);
    return char(frFlag) + StuffFrame(body) + char(frFlag);
}

} // namespace

GsmRecords GsmModuleSim::factoryRecords(Build build, int firmware)
{
    GsmRecords r;
    setFieldText(r.FGSMVersion.ModuleName, build == Build::XJ ? QStringLiteral("JQ-3/GSM") : QStringLiteral("ZO-3/GSM"));
    r.FGSMVersion.Major = static_cast<quint8>(firmware / 100);
    r.FGSMVersion.Minor = static_cast<quint8>(firmware % 100);
    setFieldText(r.FGSMVersion.CompilationDate, QStringLiteral("Mar 16 2026"));
    setFieldText(r.FGSMVersion.CompilationTime, QStringLiteral("10:00:00"));
    r.FGSMStatus.Status = 3;
    setFieldText(r.FGSMStatus.StatusTxt, QStringLiteral("Zalogowany do GPRS"));
    setFieldText(r.FGSMStatus.Signal, QStringLiteral("-71 dBm"));
    r.FGSMStatus.AssignedIP = {10, 20, 30, 40};
    setFieldText(r.FGSMToken.Token, QStringLiteral("1234567890123"));
    for (auto *cfg : {&r.FGSMConfig103}) {
        cfg->WorkMode = build == Build::XJ ? 0 : 1;
        cfg->MeterBaudSpeed = 4800;
    }
    r.FGSMConfig.WorkMode = 0;
    setFieldText(r.FGSMAPN.APNName, QStringLiteral("internet"));
    r.FGSMTCPPort = {2222, 10080, 512, 100};
    setFieldText(r.FGSMSecurity.MeterPassword, QStringLiteral("          "));
    setFieldText(r.FGSMSecurity.AuthorizationPIN, QStringLiteral("0000"));
    r.FGSMHarm = {0, 1, 1, 0};
    r.FGSMPING.Interval = 600;
    r.FGSMPING.Tries = 3;
    r.FGSMPeriod = {static_cast<quint16>(build == Build::XJ ? 10 : 30), 0};
    setFieldText(r.FGSMNTP.Address, QStringLiteral("pool.ntp.org"));
    r.FGSMNTP.Port = 123;
    r.FGSMNTP.SyncHour = 3;
    r.FGSMNTP.GMTHours = 1;
    r.FGSMREST.Port1 = 5056;
    r.FGSMREST.Port2 = 5056;
    r.FGSMRestart = {1, 0, 0};
    setFieldText(r.FGSMSerial.SerialNo, QStringLiteral("26031601"));
    return r;
}

GsmModuleSim::GsmModuleSim(Build build, int firmware, QObject *parent)
    : QObject(parent), m_build(build), m_firmware(firmware), m_records(factoryRecords(build, firmware))
{
}

void GsmModuleSim::attach(SimLink *link)
{
    m_link = link;
    connect(link, &SimLink::received, this, &GsmModuleSim::onReceived);
    connect(link, &SimLink::attached, this, [this]() {
        m_loggedIn = false;
        m_receiver.clear();
        m_logPage = 0;
    });
    connect(link, &SimLink::detached, this, [this]() {
        m_loggedIn = false;
        m_receiver.clear();
    });
}

void GsmModuleSim::setPassword(const QString &password)
{
    m_password = password;
    setFieldText(m_records.FGSMSecurity.RemoteConfigPassword, password);
}

void GsmModuleSim::onReceived(const QByteArray &bytes)
{
    for (const FrameReceiver::Item &item : m_receiver.feed(bytes)) {
        // A module stays silent on anything it cannot read.
        if (item.kind == FrameReceiver::Item::Kind::Frame && item.check.error == FrameError::None)
            onRequest(item.check.channel, item.check.payload);
    }
}

void GsmModuleSim::onRequest(quint8 channel, const QByteArray &payload)
{
    requests.append(payload);
    if (payload.isEmpty())
        return;
    const auto code = static_cast<quint8>(payload[0]);
    const quint8 block = payload.size() > 1 ? static_cast<quint8>(payload[1]) : blkNone;

    if (channel == chLog) {
        if (code != cmdLogRequest || (block != lbFirst && block != lbNext))
            return;
        m_logPage = block == lbFirst ? 0 : m_logPage + 1;
        answer(chLog, QByteArray(1, char(cmdLogResponse)) + char(block) + logPage(m_logPage));
        return;
    }
    if (channel != chConfig)
        return;

    if (code == cmdLogin) {
        const QByteArray typed = fieldBytes(payload.mid(1, 21));
        m_loggedIn = typed == fieldBytes(m_records.FGSMSecurity.RemoteConfigPassword);
        answer(chConfig, QByteArray(1, char(cmdResponse)) + char(m_loggedIn ? 1 : 0));
        return;
    }
    const QByteArray head = QByteArray(1, char(cmdResponse)) + char(block);
    if (code == cmdRead) {
        if (m_requireLogin && !m_loggedIn)
            return;
        const QByteArray image = blockImage(block);
        if (!image.isEmpty())
            answer(chConfig, head + image);
        return;
    }
    if (code != cmdWrite)
        return;
    switch (block) {
    case blkFactorySettings:
        m_records = factoryRecords(m_build, m_firmware);
        ++factoryResets;
        answer(chConfig, head + char(1));
        storeState();
        return;
    case blkSaveConfig:
    case blkClearLog:
        if (m_requireLogin && !m_loggedIn)
            return;
        if (block == blkSaveConfig)
            ++savesDone;
        else {
            ++logClears;
            m_logEntries = 0;
        }
        answer(chConfig, head + char(block == int(faults.refuseWriteBlock) ? 0 : 1));
        return;
    default: break;
    }
    if (m_requireLogin && !m_loggedIn)
        return;
    const QByteArray data = payload.mid(2);
    const bool writable = block >= blkConfig && block <= blkSerial;
    const bool accepted = writable && block != faults.refuseWriteBlock &&
                          data.size() == blockSize(block, m_build, m_firmware) &&
                          m_records.setBlockImage(block, data, m_build, m_firmware);
    answer(chConfig, head + char(accepted ? 1 : 0));
    if (accepted)
        storeState();
}

QByteArray GsmModuleSim::logPage(int page) const
{
    TGSMLogEntries entries;
    static const quint8 ids[] = {1, 2, 9, 20, 40, 101, 200, 30};
    for (int i = 0; i < 5; ++i) {
        const int n = page * 5 + i;
        TGSMLogEntry &e = entries.Entries[static_cast<size_t>(i)];
        if (n >= m_logEntries) {
            e.Stat = 0xFF;
            continue;
        }
        e.Stat = 1;
        e.Time = {static_cast<quint8>(n % 60), 7, 14, 5, 3, 21};
        e.EventId = ids[n % 8];
        e.EventType = 2;
        e.EventCode = static_cast<quint16>(n % 12);
        setFieldText(e.EventTxt, QStringLiteral("wpis %1").arg(n + 1));
    }
    return encodeRecord(entries, m_build);
}

void GsmModuleSim::answer(quint8 channel, const QByteArray &payload)
{
    if (faults.silent || (faults.silentAfter >= 0 && m_requestsAnswered >= faults.silentAfter))
        return;
    ++m_requestsAnswered;
    if (faults.dropAfter >= 0 && answersSent >= faults.dropAfter) {
        if (m_link)
            m_link->drop();
        return;
    }
    const int number = ++answersSent;
    const QByteArray sent = number == faults.shortAnswer ? payload.left(payload.size() - 1) : payload;
    const QByteArray frame = number == faults.badFcsAnswer ? frameWithDamagedFcs(sent, channel) : EncodeFrame(sent, channel);
    QByteArray chunk;
    if (faults.garbage)
        chunk += QByteArray("AT\r\nNO CARRIER\r\n\x01\x02") + char(frFlag) + char(frFlag);
    if (faults.join && !m_previousAnswer.isEmpty())
        chunk += m_previousAnswer;
    if (number == faults.damagedCopyBefore)
        chunk += frameWithDamagedFcs(sent, channel);
    chunk += frame;
    m_previousAnswer = frame;
    if (faults.answerDelayMs > 0) {
        QPointer<GsmModuleSim> self(this);
        platform::post(this, [self, chunk]() {
            if (self)
                self->transmit(chunk);
        }, faults.answerDelayMs);
    } else {
        transmit(chunk);
    }
}

void GsmModuleSim::transmit(const QByteArray &bytes)
{
    if (!m_link)
        return;
    if (!faults.split || bytes.size() < 2) {
        m_link->send(bytes);
        return;
    }
    const qsizetype half = bytes.size() / 2;
    m_link->send(bytes.left(half));
    const QByteArray rest = bytes.mid(half);
    QPointer<SimLink> link = m_link;
    platform::post(this, [link, rest]() {
        if (link)
            link->send(rest);
    }, 5);
}

// ---------------------------------------------------------------------------------------------
// State file

QString GsmModuleSim::stateText() const
{
    QString out;
    for (int block = blkVersion; block <= blkSerial; ++block) {
        out += QStringLiteral("%1: %2\n")
                   .arg(block, 2, 16, QLatin1Char('0'))
                   .toUpper()
                   .arg(QString::fromLatin1(blockImage(static_cast<quint8>(block)).toHex().toUpper()));
    }
    return out;
}

bool GsmModuleSim::setStateText(const QByteArray &text, QString *error)
{
    GsmRecords loaded = m_records;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return false;
        };
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return fail(QStringLiteral("expected \"ID: HEX\""));
        bool ok = false;
        const uint block = line.left(colon).trimmed().toUInt(&ok, 16);
        if (!ok || block > blkSerial)
            return fail(QStringLiteral("unknown block %1").arg(QString::fromLatin1(line.left(colon))));
        const QByteArray hex = line.mid(colon + 1).trimmed();
        const bool hexOk = hex.size() % 2 == 0 &&
                           std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        const QByteArray image = QByteArray::fromHex(hex);
        const int size = blockSize(static_cast<quint8>(block), m_build, m_firmware);
        if (!hexOk || image.size() != size)
            return fail(QStringLiteral("block %1 needs %2 bytes in hexadecimal").arg(block, 2, 16, QLatin1Char('0')).arg(size));
        loaded.setBlockImage(static_cast<quint8>(block), image, m_build, m_firmware);
    }
    m_records = loaded;
    if (m_password)
        setFieldText(m_records.FGSMSecurity.RemoteConfigPassword, *m_password);
    return true;
}

bool GsmModuleSim::loadState(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.exists())
        return true; // a new state file: the factory records
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return setStateText(f.readAll(), error);
}

bool GsmModuleSim::saveState(const QString &path, QString *error) const
{
    return platform::writeFileAtomically(path, stateText().toLatin1(), error, true);
}

void GsmModuleSim::storeState()
{
    if (!m_stateFile.isEmpty())
        saveState(m_stateFile);
}

} // namespace sim
