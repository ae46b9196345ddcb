#include "schedule_entry.h"

#include "reading_script.h"

#include "platform/win1250.h"

namespace kxcfg {

namespace {

// Field widths in the order the block holds them.
constexpr int ActiveWidth = 1;
constexpr int FtpAddressWidth = ScheduleTextLimits::FtpAddress + 1;
constexpr int FtpPortWidth = 2;
constexpr int FtpDirWidth = ScheduleTextLimits::FtpDir + 1;
constexpr int FtpUserWidth = ScheduleTextLimits::FtpUser + 1;
constexpr int FtpPassWidth = ScheduleTextLimits::FtpPass + 1;
constexpr int FileNameWidth = ScheduleTextLimits::FileName + 1;
constexpr int OptionWidth = 1;
constexpr int PortWidth = 1;
constexpr int MeterNumberWidth = ScheduleTextLimits::MeterNumber + 1;
constexpr int ReservedWidth = 2;

static_assert(ActiveWidth + FtpAddressWidth + FtpPortWidth + FtpDirWidth + FtpUserWidth + FtpPassWidth + FileNameWidth
                      + 2 * OptionWidth + ScriptFieldSize + PortWidth + MeterNumberWidth + ReservedWidth
                  == ScheduleEntry::BlockSize,
              "the fields fill the block");

constexpr quint8 ActiveByte = 0;
constexpr quint8 InactiveByte = 1;
constexpr quint8 CurrentLoopByte = 1;
constexpr quint8 Rs485Byte = 0;
constexpr qint64 MaxFtpPort = 0xFFFF;

// Takes the fields of a block from its front; the caller has made sure the block is long enough.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray &block)
        : m_block(block)
    {
    }

    quint8 byte() { return static_cast<quint8>(m_block.at(m_pos++)); }
    int word()
    {
        const int high = byte();
        return high * 256 + byte();
    }
    QByteArray bytes(int width)
    {
        const QByteArray out = m_block.mid(m_pos, width);
        m_pos += width;
        return out;
    }
    // Zero and FF bytes are left out wherever they stand; the rest is cut to the field's limit.
    QString text(int width)
    {
        QByteArray kept;
        for (const char c : bytes(width)) {
            if (c != '\0' && c != '\xFF')
                kept.append(c);
        }
        return platform::fromWin1250(kept.left(width - 1));
    }

private:
    const QByteArray &m_block;
    qsizetype m_pos = 0;
};

class FieldWriter
{
public:
    explicit FieldWriter(BlockProblems *problems)
        : m_problems(problems)
    {
    }

    void byte(quint8 v) { m_bytes.append(static_cast<char>(v)); }
    void word(quint16 v)
    {
        byte(static_cast<quint8>(v >> 8));
        byte(static_cast<quint8>(v & 0xFF));
    }
    void zeros(int n) { m_bytes.append(n, '\0'); }
    // The text and at least one zero byte after it.
    void text(const QString &value, int width, const void *field, const char *name)
    {
        QByteArray bytes = platform::toWin1250(value);
        if (bytes.size() > width - 1) {
            problem(field, name, QStringLiteral("tekst ma %1 znaków, a mieści się %2").arg(bytes.size()).arg(width - 1));
            bytes.truncate(width - 1);
        }
        m_bytes.append(bytes);
        zeros(width - static_cast<int>(bytes.size()));
    }
    void raw(const QByteArray &bytes) { m_bytes.append(bytes); }
    void problem(const void *field, const char *name, const QString &reason = {})
    {
        if (m_problems)
            m_problems->append(BlockProblem{field, QLatin1String(name), reason});
    }

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    BlockProblems *m_problems;
};

} // namespace

std::optional<ScheduleEntry> decodeScheduleEntry(const QByteArray &block)
{
    if (block.size() < ScheduleEntry::BlockSize)
        return std::nullopt;
    FieldReader r(block);
    ScheduleEntry e;
    e.active = r.byte() == ActiveByte;
    e.ftpAddress = r.text(FtpAddressWidth);
    const int port = r.word();
    e.ftpPort = port == ScheduleEntry::ErasedFtpPort ? ScheduleEntry::DefaultFtpPort : port;
    e.ftpDir = r.text(FtpDirWidth);
    e.ftpUser = r.text(FtpUserWidth);
    e.ftpPass = r.text(FtpPassWidth);
    e.fileName = r.text(FileNameWidth);
    e.addDateTime = r.byte() != 0;
    e.compress = r.byte() != 0;
    e.script = r.bytes(ScriptFieldSize);
    e.port = r.byte() == CurrentLoopByte ? ScheduleEntry::Port::CurrentLoop : ScheduleEntry::Port::Rs485;
    e.meterNumber = r.text(MeterNumberWidth);
    // The two reserved bytes are not read.
    return e;
}

QByteArray encodeScheduleEntry(const ScheduleEntry &e, BlockProblems *problems)
{
    FieldWriter w(problems);
    w.byte(e.active ? ActiveByte : InactiveByte);
    w.text(e.ftpAddress, FtpAddressWidth, &e.ftpAddress, "ftpAddress");

    qint64 port = e.ftpPort.value_or(0);
    if (!e.ftpPort || port < 0 || port > MaxFtpPort) {
        w.problem(&e.ftpPort, "ftpPort");
        port = qBound<qint64>(0, port, MaxFtpPort);
    }
    w.word(static_cast<quint16>(port));

    w.text(e.ftpDir, FtpDirWidth, &e.ftpDir, "ftpDir");
    w.text(e.ftpUser, FtpUserWidth, &e.ftpUser, "ftpUser");
    w.text(e.ftpPass, FtpPassWidth, &e.ftpPass, "ftpPass");
    w.text(e.fileName, FileNameWidth, &e.fileName, "fileName");
    w.byte(e.addDateTime ? 1 : 0);
    w.byte(e.compress ? 1 : 0);

    if (e.script.isEmpty()) {
        w.problem(&e.script, "script", QStringLiteral("skrypt odczytu nie został odczytany z modułu ani wybrany"));
    } else if (e.script.size() > ScriptFieldSize) {
        w.problem(&e.script, "script",
                  QStringLiteral("skrypt ma %1 bajtów, a mieści się %2").arg(e.script.size()).arg(ScriptFieldSize));
    }
    w.raw(e.script.left(ScriptFieldSize).leftJustified(ScriptFieldSize, '\0'));

    w.byte(e.port == ScheduleEntry::Port::CurrentLoop ? CurrentLoopByte : Rs485Byte);
    w.text(e.meterNumber, MeterNumberWidth, &e.meterNumber, "meterNumber");
    w.zeros(ReservedWidth);
    return w.bytes();
}

} // namespace kxcfg
