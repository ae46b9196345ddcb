#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// The packed records of the GSM module protocol and of the GSM configuration files, their
// block identifiers and the request states of an exchange. A record travels and is stored as
// its exact byte image: fields one after another, 16-bit numbers little-endian, text fields as
// fixed-width Windows-1250 arrays filled with zero bytes after the text.
//
// The two programs differ in two layouts (the configuration and the time-server record); the
// build is a parameter of every codec, so one library serves both.
namespace gsm {

enum class Build { XJ, KX };

// The family of modules a build serves, as messages name it: "QV-1/JQ-3/GSM", "VA-1/ZO-3/GSM".
QString moduleFamilyName(Build b);
// The program of a family, as its window and its message boxes are captioned.
QString configuratorName(Build b);

// --- block identifiers
constexpr quint8 blkVersion = 0x00;
constexpr quint8 blkStatus = 0x01;
constexpr quint8 blkToken = 0x02;
constexpr quint8 blkConfig = 0x03;
constexpr quint8 blkConfig103 = 0x03;
constexpr quint8 blkAPN = 0x04;
constexpr quint8 blkTCPPort = 0x05;
constexpr quint8 blkSecurity = 0x06;
constexpr quint8 blkHarm = 0x07;
constexpr quint8 blkPING = 0x08;
constexpr quint8 blkPhonebook = 0x09;
constexpr quint8 blkIPBook = 0x0A;
constexpr quint8 blkPeriod = 0x0B;
constexpr quint8 blkNTP = 0x0C;
constexpr quint8 blkREST = 0x0D;
constexpr quint8 blkRestart = 0x0E;
constexpr quint8 blkSerial = 0x0F;
constexpr quint8 blkSaveConfig = 0x10;
constexpr quint8 blkFactorySettings = 0x11;
constexpr quint8 blkClearLog = 0x12;
constexpr quint8 blkNone = 0xFF;

// --- request states (values fixed: they are compared and stored as bytes)
enum TMachineState : quint8 {
    msNone = 0,
    msReadVersion,
    msReadStatus,
    msReadToken,
    msReadConfig,
    msReadAPN,
    msReadTCPPort,
    msReadSecurity,
    msReadHarm,
    msReadPING,
    msReadPhonebook,
    msReadIPBook,
    msReadPeriod,
    msReadNTP,
    msReadREST,
    msReadRestart,
    msReadSerial, // 16
    msWriteConfig,
    msWriteAPN,
    msWriteTCPPort,
    msWriteSecurity,
    msWriteHarm,
    msWritePING,
    msWritePhonebook,
    msWriteIPBook,
    msWritePeriod,
    msWriteNTP,
    msWriteREST,
    msWriteRestart,
    msWriteSerial, // 29
    msSaveConfig,
    msFactorySettings,
    msWriteError,
    msTimeOutError,
    msReadRemoteAuthorization,
    msWriteRemoteAuthorization,
    msAuthError,
    msReadLog, // 37
    msReadLogNext,
    msClearLog, // 39
};

// The block a read or write state addresses (blkNone for the others).
quint8 blockOfState(TMachineState state);

// The records a configuration write sends, in the order it sends them; a configuration file holds
// them in the same order.
constexpr std::array<quint8, 12> writableBlocks{blkConfig, blkAPN,  blkTCPPort,   blkSecurity,
                                                blkHarm,   blkPING, blkPhonebook, blkIPBook,
                                                blkPeriod, blkNTP,  blkREST,      blkRestart};
// The write state of a writable block.
TMachineState writeStateOf(quint8 block);
// The steps of a configuration write, in the order the module takes them: every writable record,
// the clearing of the event log when it is asked for, then the save that keeps the new
// configuration.
QList<TMachineState> configWriteSteps(bool clearLog);

// --- text fields

// A text field: the bytes up to the first zero (all of them when there is none).
QByteArray fieldBytes(const QByteArray &field);
// The same, converted from Windows-1250 and with blanks trimmed, as a report line shows it.
QString fieldText(const QByteArray &field);
// Converted from Windows-1250 and not trimmed, as an edit of the form shows it (a password's
// blanks are part of it).
QString fieldEditText(const QByteArray &field);
// Fills a field with bytes: cut to its width, zero bytes after them.
void setFieldBytes(QByteArray &field, const QByteArray &bytes);
// The same from text, converted to Windows-1250 first.
void setFieldText(QByteArray &field, const QString &text);

inline QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// --- records

struct TGSMVersion
{
    QByteArray ModuleName = zeros(16);
    quint8 Major = 0;
    quint8 Minor = 0;
    QByteArray CompilationDate = zeros(12);
    QByteArray CompilationTime = zeros(9);
};

struct TGSMStatus
{
    quint8 Status = 0;
    quint8 Error = 0;
    QByteArray StatusTxt = zeros(32);
    QByteArray ErrorTxt = zeros(32);
    QByteArray Signal = zeros(16);
    std::array<quint8, 4> AssignedIP{};
};

struct TGSMToken
{
    QByteArray Token = zeros(13);
};

struct TGSMPhone
{
    QByteArray Area = zeros(5);
    QByteArray Number = zeros(11);
};

// The work mode of block 0x03 (`WorkMode`): the items of `rgWorkMode`, in order.
namespace GsmWorkMode {
enum : quint8 { GprsSms = 0, Gprs = 1, Sms = 2 };
} // namespace GsmWorkMode

// The SMS schedule's mode (`TGSMHarm.Mode`).
namespace SmsSchedule {
enum : quint8 { Off = 0, Monthly = 1, Daily = 2 };
} // namespace SmsSchedule

// Block 0x03 of modules with firmware 01.02 and older (XJGSMCfg only).
struct TGSMConfig
{
    quint8 WorkMode = 0;
    quint8 SMSMode = 0;
    QByteArray ObjectName = zeros(31);
    QByteArray PIN = zeros(9);
    TGSMPhone ServiceCenterNumber;
};

// Block 0x03 from firmware 01.03 on; MeterBaudSpeed exists in the KX1KX3Cfg layout only.
struct TGSMConfig103
{
    quint8 WorkMode = 0;
    quint8 RadioMode = 0;
    quint8 SMSMode = 0;
    quint16 MeterBaudSpeed = 0;
    QByteArray ObjectName = zeros(31);
    QByteArray PIN = zeros(9);
    TGSMPhone ServiceCenterNumber;
};

struct TGSMAPN
{
    QByteArray APNName = zeros(31);
    QByteArray APNUser = zeros(21);
    QByteArray APNPass = zeros(21);
};

struct TGSMTCPPort
{
    quint16 ReadPort = 0;
    quint16 ConfigPort = 0;
    quint16 PacketSize = 0;
    quint16 PacketTimeout = 0;
};

struct TGSMSecurity
{
    QByteArray MeterPassword = zeros(11);
    QByteArray AuthorizationPIN = zeros(5);
    QByteArray RemoteConfigPassword = zeros(21);
};

struct TGSMHarm
{
    quint8 Mode = 0;
    quint8 Day = 0;
    quint8 Hour = 0;
    quint8 Minute = 0;
};

struct TGSMPING
{
    quint8 Enabled = 0;
    quint16 Interval = 0;
    quint16 Tries = 0;
    QByteArray PrimaryIP = zeros(65);
    QByteArray SecondaryIP = zeros(65);
};

struct TGSMPhonebookEntry
{
    quint8 Flags = 0; // 0x01 data, 0x02 schedule, 0x04 latch, 0x08 remote restart
    TGSMPhone Phone;
};

struct TGSMPhonebook
{
    std::array<TGSMPhonebookEntry, 8> Entries{};
};

struct TGSMIPBookEntry
{
    quint8 Flags = 0; // 0x01 data readout, 0x02 configuration
    std::array<quint8, 4> Address{};
};

struct TGSMIPBook
{
    quint8 Enabled = 0;
    std::array<TGSMIPBookEntry, 4> Entries{};
};

struct TGSMPeriod
{
    quint16 DataInterval = 0;
    quint16 RESTInterval = 0;
};

// Block 0x0C; SyncAfterSave, GMTHours and GMTMinutes exist in the KX1KX3Cfg layout only.
struct TGSMNTP
{
    quint8 SyncAfterSave = 0;
    QByteArray Address = zeros(65);
    quint16 Port = 0;
    quint8 SyncHour = 0;
    quint8 SyncMinute = 0;
    qint8 GMTHours = 0;
    quint8 GMTMinutes = 0;
};

struct TGSMREST
{
    QByteArray Address1 = zeros(65);
    quint16 Port1 = 0;
    QByteArray Address2 = zeros(65);
    quint16 Port2 = 0;
    QByteArray NURAddress = zeros(65);
    QByteArray Key = zeros(41);
};

struct TGSMRestart
{
    quint8 Enabled = 0;
    quint8 RestartHour = 0;
    quint8 RestartMinute = 0;
};

struct TGSMSerial
{
    QByteArray SerialNo = zeros(9);
};

struct TGSMLogEntry
{
    quint8 Stat = 0;              // 0xFF: end of the log
    std::array<quint8, 6> Time{}; // second, minute, hour, day, month, year - 2000
    quint8 EventId = 0;
    quint8 EventType = 0;
    quint16 EventCode = 0;
    QByteArray EventTxt = zeros(31);
};

struct TGSMLogEntries
{
    std::array<TGSMLogEntry, 5> Entries{};
};

// --- field visitors: one list of fields per record serves encoding, decoding, sizing and the
// masking of secrets. A visitor has u8, i8, u16, text and secret (a text that is a secret).

template <class V> void visitFields(TGSMVersion &r, V &v, Build)
{
    v.text(r.ModuleName);
    v.u8(r.Major);
    v.u8(r.Minor);
    v.text(r.CompilationDate);
    v.text(r.CompilationTime);
}

template <class V> void visitFields(TGSMStatus &r, V &v, Build)
{
    v.u8(r.Status);
    v.u8(r.Error);
    v.text(r.StatusTxt);
    v.text(r.ErrorTxt);
    v.text(r.Signal);
    for (quint8 &o : r.AssignedIP)
        v.u8(o);
}

template <class V> void visitFields(TGSMToken &r, V &v, Build)
{
    v.text(r.Token);
}

template <class V> void visitFields(TGSMPhone &r, V &v, Build)
{
    v.text(r.Area);
    v.text(r.Number);
}

template <class V> void visitFields(TGSMConfig &r, V &v, Build b)
{
    v.u8(r.WorkMode);
    v.u8(r.SMSMode);
    v.text(r.ObjectName);
    v.secret(r.PIN);
    visitFields(r.ServiceCenterNumber, v, b);
}

template <class V> void visitFields(TGSMConfig103 &r, V &v, Build b)
{
    v.u8(r.WorkMode);
    v.u8(r.RadioMode);
    v.u8(r.SMSMode);
    if (b == Build::KX)
        v.u16(r.MeterBaudSpeed);
    v.text(r.ObjectName);
    v.secret(r.PIN);
    visitFields(r.ServiceCenterNumber, v, b);
}

template <class V> void visitFields(TGSMAPN &r, V &v, Build)
{
    v.text(r.APNName);
    v.text(r.APNUser);
    v.secret(r.APNPass);
}

template <class V> void visitFields(TGSMTCPPort &r, V &v, Build)
{
    v.u16(r.ReadPort);
    v.u16(r.ConfigPort);
    v.u16(r.PacketSize);
    v.u16(r.PacketTimeout);
}

template <class V> void visitFields(TGSMSecurity &r, V &v, Build)
{
    v.secret(r.MeterPassword);
    v.secret(r.AuthorizationPIN);
    v.secret(r.RemoteConfigPassword);
}

template <class V> void visitFields(TGSMHarm &r, V &v, Build)
{
    v.u8(r.Mode);
    v.u8(r.Day);
    v.u8(r.Hour);
    v.u8(r.Minute);
}

template <class V> void visitFields(TGSMPING &r, V &v, Build)
{
    v.u8(r.Enabled);
    v.u16(r.Interval);
    v.u16(r.Tries);
    v.text(r.PrimaryIP);
    v.text(r.SecondaryIP);
}

template <class V> void visitFields(TGSMPhonebook &r, V &v, Build b)
{
    for (TGSMPhonebookEntry &e : r.Entries) {
        v.u8(e.Flags);
        visitFields(e.Phone, v, b);
    }
}

template <class V> void visitFields(TGSMIPBook &r, V &v, Build)
{
    v.u8(r.Enabled);
    for (TGSMIPBookEntry &e : r.Entries) {
        v.u8(e.Flags);
        for (quint8 &o : e.Address)
            v.u8(o);
    }
}

template <class V> void visitFields(TGSMPeriod &r, V &v, Build)
{
    v.u16(r.DataInterval);
    v.u16(r.RESTInterval);
}

template <class V> void visitFields(TGSMNTP &r, V &v, Build b)
{
    if (b == Build::KX)
        v.u8(r.SyncAfterSave);
    v.text(r.Address);
    v.u16(r.Port);
    v.u8(r.SyncHour);
    v.u8(r.SyncMinute);
    if (b == Build::KX) {
        v.i8(r.GMTHours);
        v.u8(r.GMTMinutes);
    }
}

template <class V> void visitFields(TGSMREST &r, V &v, Build)
{
    v.text(r.Address1);
    v.u16(r.Port1);
    v.text(r.Address2);
    v.u16(r.Port2);
    v.text(r.NURAddress);
    v.secret(r.Key);
}

template <class V> void visitFields(TGSMRestart &r, V &v, Build)
{
    v.u8(r.Enabled);
    v.u8(r.RestartHour);
    v.u8(r.RestartMinute);
}

template <class V> void visitFields(TGSMSerial &r, V &v, Build)
{
    v.text(r.SerialNo);
}

template <class V> void visitFields(TGSMLogEntry &r, V &v, Build)
{
    v.u8(r.Stat);
    for (quint8 &t : r.Time)
        v.u8(t);
    v.u8(r.EventId);
    v.u8(r.EventType);
    v.u16(r.EventCode);
    v.text(r.EventTxt);
}

template <class V> void visitFields(TGSMLogEntries &r, V &v, Build b)
{
    for (TGSMLogEntry &e : r.Entries)
        visitFields(e, v, b);
}

// --- codecs

struct RecordWriter
{
    QByteArray out;
    void u8(quint8 x) { out += char(x); }
    void i8(qint8 x) { out += char(x); }
    void u16(quint16 x)
    {
        out += char(x & 0xFF);
        out += char(x >> 8);
    }
    void text(const QByteArray &f) { out += f; }
    void secret(const QByteArray &f) { out += f; }
};

struct RecordReader
{
    const QByteArray &in;
    qsizetype pos = 0;
    quint8 byte() { return static_cast<quint8>(in[pos++]); }
    void u8(quint8 &x) { x = byte(); }
    void i8(qint8 &x) { x = static_cast<qint8>(byte()); }
    void u16(quint16 &x)
    {
        const quint8 lo = byte();
        x = static_cast<quint16>(lo | (byte() << 8));
    }
    void text(QByteArray &f)
    {
        f = in.mid(pos, f.size());
        pos += f.size();
    }
    void secret(QByteArray &f) { text(f); }
};

struct RecordSizer
{
    int n = 0;
    void u8(quint8) { n += 1; }
    void i8(qint8) { n += 1; }
    void u16(quint16) { n += 2; }
    void text(const QByteArray &f) { n += static_cast<int>(f.size()); }
    void secret(const QByteArray &f) { n += static_cast<int>(f.size()); }
};

template <class R> int recordSize(Build b)
{
    R r;
    RecordSizer s;
    visitFields(r, s, b);
    return s.n;
}

template <class R> QByteArray encodeRecord(const R &r, Build b)
{
    RecordWriter w;
    visitFields(const_cast<R &>(r), w, b);
    return w.out;
}

// Fills r from the first recordSize bytes; false (and r untouched) when there are fewer.
template <class R> bool decodeRecord(R &r, const QByteArray &bytes, Build b)
{
    if (bytes.size() < recordSize<R>(b))
        return false;
    R fresh;
    RecordReader rd{bytes};
    visitFields(fresh, rd, b);
    r = fresh;
    return true;
}

// Overwrites every secret field of the record image in bytes (from offset on, as far as the
// bytes go) with '*'.
template <class R> void maskRecordSecrets(QByteArray &bytes, qsizetype offset, Build b)
{
    struct Masker
    {
        QByteArray &bytes;
        qsizetype pos;
        void u8(quint8) { pos += 1; }
        void i8(qint8) { pos += 1; }
        void u16(quint16) { pos += 2; }
        void text(const QByteArray &f) { pos += f.size(); }
        void secret(const QByteArray &f)
        {
            for (qsizetype i = pos; i < pos + f.size() && i < bytes.size(); ++i)
                bytes[i] = '*';
            pos += f.size();
        }
    } m{bytes, offset};
    R r;
    visitFields(r, m, b);
}

// The payload of a request or an answer with its secrets masked: the log-in password, and the
// secret fields of a record behind a read answer or a write request.
QByteArray maskPayloadSecrets(const QByteArray &payload);
// The same for a whole frame as it travels (stuffed, flags included).
QByteArray maskFrameSecrets(const QByteArray &frame);

// The writable configuration of a module and what a read shows of it: the working copy that
// read answers fill and write requests send.
struct GsmRecords
{
    TGSMVersion FGSMVersion;
    TGSMStatus FGSMStatus;
    TGSMToken FGSMToken;
    TGSMConfig FGSMConfig;
    TGSMConfig103 FGSMConfig103;
    TGSMAPN FGSMAPN;
    TGSMTCPPort FGSMTCPPort;
    TGSMSecurity FGSMSecurity;
    TGSMHarm FGSMHarm;
    TGSMPING FGSMPING;
    TGSMPhonebook FGSMPhonebook;
    TGSMIPBook FGSMIPBook;
    TGSMPeriod FGSMPeriod;
    TGSMNTP FGSMNTP;
    TGSMREST FGSMREST;
    TGSMRestart FGSMRestart;
    TGSMSerial FGSMSerial;

    // The image of one block as the module holds it (the configuration block by the layout
    // that build and firmware choose); empty for blocks without data.
    QByteArray blockImage(quint8 block, Build b, int fwVersion) const;
    // Fills one block from an image of at least its size; false when it is shorter or the
    // block has no record.
    bool setBlockImage(quint8 block, const QByteArray &image, Build b, int fwVersion);
};

// Whether the configuration block uses the short layout of firmware 01.02 and older.
inline bool usesConfig102(Build b, int fwVersion)
{
    return b == Build::XJ && fwVersion < 103;
}
// The size of a block's record (0 for blocks without data).
int blockSize(quint8 block, Build b, int fwVersion);

} // namespace gsm
