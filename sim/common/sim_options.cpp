/*
 * Turns command-line text into the link and fault settings a simulator runs with, and words the
 * complaints about bad input. Typed numbers all end up in parseCount: count adds a fallback and a
 * message to it, and reply adds the word "all" to count. The read method goes through the options
 * in a fixed order and stops at the first bad one, so link and faults may be partly filled when it
 * returns false. The free functions at the end load an input file and print errors to stderr.
 */
#include "sim_options.h"

#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"

#include <climits>
#include <cstdio>

namespace sim {

// Leaves out untouched on failure. Digits are matched by hand, so a sign, a blank or a "0x" prefix
// is refused in either base.
bool parseCount(const QString &text, int *out, int base)
{
    // The cap counts leading zeros too; ten digits are just enough for INT_MAX, 2147483647, in
    // base 10.
    if (text.isEmpty() || text.size() > 10)
        return false;
    qint64 value = 0;
    for (QChar c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0 || digit >= base)
            return false;
        value = value * base + digit;
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // the qint64 cannot overflow. 2147483648 is refused at its last digit.
        if (value > INT_MAX)
            return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// "12:0x1F" gives 12 and 31. Without a colon, second keeps what the caller put there, and first
// may already be written when the part after the colon is refused.
bool parseCountPair(const QString &text, int *first, int *second)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return parseCount(text, first);
    const QString m = text.mid(colon + 1);
    const bool hex = m.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    return parseCount(text.left(colon), first) && parseCount(hex ? m.mid(2) : m, second, hex ? 16 : 10);
}

CommonOptions::CommonOptions(QCommandLineParser &parser, Faults faults)
    : m_p(parser), m_faults(faults == Faults::Offered)
{
    m_p.addOptions({m_listen, m_pty, m_baud, m_load});
    // When the faults are not offered, the parser does not know these options, so read must return
    // before it asks for them.
    if (m_faults)
        m_p.addOptions(
            {m_silent, m_silentAfter, m_drop, m_delay, m_duplicate, m_split, m_noise, m_closeAfter});
}

bool CommonOptions::count(const QCommandLineOption &option, int fallback, int *out, QString *error,
                          int base) const
{
    if (!m_p.isSet(option)) {
        *out = fallback;
        return true;
    }
    if (parseCount(m_p.value(option), out, base))
        return true;
    *error = QStringLiteral("--%1 needs a %2number, not \"%3\"")
                 .arg(option.names().first(), base == 16 ? QStringLiteral("hexadecimal ") : QString(),
                      m_p.value(option));
    return false;
}

bool CommonOptions::reply(const QCommandLineOption &option, int *out, QString *error) const
{
    // Every is -1, which parseCount cannot produce because it takes no sign, so "all" never
    // collides with a typed number.
    if (m_p.isSet(option) && m_p.value(option).compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        *out = TransportFaults::Every;
        return true;
    }
    return count(option, 0, out, error);
}

bool CommonOptions::read(QString *error)
{
    link.listen = m_p.value(m_listen);
    link.pty = m_p.isSet(m_pty);
    if (link.pty && m_p.isSet(m_listen)) {
        *error = QStringLiteral("choose --listen or --pty");
        return false;
    }
    if (!count(m_baud, 0, &link.baud, error) || !count(m_load, 0, &link.load, error))
        return false;
    if (!m_faults)
        return true;
    faults.silent = m_p.isSet(m_silent);
    faults.splitReply = m_p.isSet(m_split) ? TransportFaults::Every : 0;
    if (!count(m_silentAfter, 0, &faults.silentAfter, error) ||
        !count(m_closeAfter, 0, &faults.closeAfter, error) || !reply(m_drop, &faults.dropReply, error) ||
        !reply(m_duplicate, &faults.duplicateReply, error) || !reply(m_noise, &faults.noiseReply, error))
        return false;
    if (m_p.isSet(m_delay)) {
        const QString v = m_p.value(m_delay);
        const qsizetype colon = v.indexOf(u':');
        const QString which = v.left(colon);
        const bool every = which.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
        // The colon is tested first, since left(-1) yields the whole text. "3:250" sets delayReply
        // to 3 and delayMs to 250; "all:250" skips the first count and gets Every below.
        if (colon < 0 || !(every || parseCount(which, &faults.delayReply)) ||
            !parseCount(v.mid(colon + 1), &faults.delayMs)) {
            *error = QStringLiteral("--delay needs N:MS (N a reply number or all), not \"%1\"").arg(v);
            return false;
        }
        if (every)
            faults.delayReply = TransportFaults::Every;
    }
    return true;
}

std::optional<QByteArray> readInputFile(const QString &path, qint64 maxSize, QString *error)
{
    platform::FileReadError why;
    std::optional<QByteArray> bytes = platform::readTextFile(path, maxSize, &why);
    if (bytes)
        return bytes;
    if (error) {
        // A link that leads nowhere is named with where it leads.
        const QString link =
            why.kind == platform::FileReadError::Kind::Missing ? platform::notOwnFile(path) : QString();
        *error =
            link.isEmpty() ? why.message() : QStringLiteral("%1: %2.").arg(platform::quotedPath(path), link);
    }
    return std::nullopt;
}

int optionError(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    return 2;
}

void stateNotSaved(const char *program, const QString &why)
{
    static QString last;
    // Only the latest reason is remembered, so the reasons A, A, B, A print three lines.
    if (why == last)
        return;
    last = why;
    std::fprintf(stderr, "%s: nie zapisano stanu: %s\n", program, qPrintable(why));
}

} // namespace sim
