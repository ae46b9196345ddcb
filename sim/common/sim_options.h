#pragma once

#include "sim_link.h"
#include "transport_faults.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace sim {

// A whole number in the given base: digits only (no sign, blanks or locale), at most INT_MAX.
bool parseCount(const QString &text, int *out, int base = 10);
// "N" or "N:M", each a count; M may be hexadecimal after "0x".
bool parseCountPair(const QString &text, int *first, int *second);

// The options every simulator program shares: where it serves (--listen, --pty), its line speed
// (--baud) and, for the devices that answer in replies, the line's faults:
//   --silent, --silent-after N, --drop N, --delay N:MS, --duplicate N, --split, --noise N,
//   --close-after N
// (N a reply number from 1, or "all"; see TransportFaults for what each does).
// A program adds these, then its own options, runs process() and read(), and builds its link.
class CommonOptions
{
public:
    enum class Faults { Offered, None };
    explicit CommonOptions(QCommandLineParser &parser, Faults faults = Faults::Offered);

    // Reads the common options after QCommandLineParser::process(); false with a message.
    bool read(QString *error);
    // Reads a device option that takes a count: the fallback when it is not given; false with
    // a message naming the option on anything but a count.
    bool count(const QCommandLineOption &option, int fallback, int *out, QString *error, int base = 10) const;

    LinkOptions link;
    TransportFaults faults;

    // The link the options ask for (printing the pty path or the address bound); nullptr with
    // a message on stderr on failure.
    SimLink *createLink(QObject *parent) const { return createCommandLineLink(link, parent); }

private:
    bool reply(const QCommandLineOption &option, int *out, QString *error) const;

    QCommandLineParser &m_p;
    bool m_faults;
    QCommandLineOption m_listen{
        QStringLiteral("listen"),
        QStringLiteral("Listen on HOST:PORT or PORT (host 127.0.0.1; port 0 picks one; a name binds "
                       "what it resolves to). The first line printed is the address bound."),
        QStringLiteral("address")};
    QCommandLineOption m_pty{QStringLiteral("pty"),
                             QStringLiteral("Serve a pseudo-terminal; its path is the first line printed.")};
    QCommandLineOption m_baud{
        QStringLiteral("baud"),
        QStringLiteral("Pace the bytes sent at this line speed (10 bits a byte; 0: no pacing)."),
        QStringLiteral("n")};
    QCommandLineOption m_load{
        QStringLiteral("load"),
        QStringLiteral("Deliver the paced bytes in loads of n bytes, each when its last byte has come, "
                       "as a PC's UART hands over its receive FIFO (0: as they trickle, every 2 ms)."),
        QStringLiteral("n")};
    QCommandLineOption m_silent{QStringLiteral("silent"), QStringLiteral("Send no reply at all.")};
    QCommandLineOption m_silentAfter{QStringLiteral("silent-after"),
                                     QStringLiteral("Send no reply after the Nth."), QStringLiteral("n")};
    QCommandLineOption m_drop{QStringLiteral("drop"), QStringLiteral("Never send reply N (or all)."),
                              QStringLiteral("n|all")};
    QCommandLineOption m_delay{QStringLiteral("delay"),
                               QStringLiteral("Send reply N (or all) MS milliseconds late."),
                               QStringLiteral("n:ms")};
    QCommandLineOption m_duplicate{QStringLiteral("duplicate"),
                                   QStringLiteral("Send reply N (or all) twice."), QStringLiteral("n|all")};
    QCommandLineOption m_split{QStringLiteral("split"),
                               QStringLiteral("Send every reply one byte at a time.")};
    QCommandLineOption m_noise{QStringLiteral("noise"),
                               QStringLiteral("Send stray bytes before reply N (or all)."),
                               QStringLiteral("n|all")};
    QCommandLineOption m_closeAfter{
        QStringLiteral("close-after"),
        QStringLiteral("Drop the connection once reply N has left (a pseudo-terminal falls silent)."),
        QStringLiteral("n")};
};

// Reads a text file a simulator is given (readout data): only a regular file of at most maxSize
// bytes, never opened when it is a FIFO or a device (nothing blocks, nothing grows without bound),
// holding text (no NUL or other control byte but tab and line ends). nullopt with a Polish message
// that names the file and says what is wrong, as the programs say it.
std::optional<QByteArray> readInputFile(const QString &path, qint64 maxSize, QString *error);

// Prints "program: message" on stderr; returns the exit code for bad options (2).
int optionError(const char *program, const QString &message);

// Says on stderr that the state was not written to its file ("program: nie zapisano stanu: <why>"),
// each reason once in a row: a write the state file cannot keep is never lost without a word.
void stateNotSaved(const char *program, const QString &why);

} // namespace sim
