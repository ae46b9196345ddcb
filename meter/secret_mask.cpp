#include "meter/secret_mask.h"

namespace meter {

namespace {

// Length of the code at i that opens a secret ("P1", "P2", "W1U"), 0 when none.
qsizetype secretCodeAt(const QByteArray &t, qsizetype i)
{
    if (i + 1 < t.size() && t.at(i) == 'P' && (t.at(i + 1) == '1' || t.at(i + 1) == '2'))
        return 2;
    if (i + 2 < t.size() && t.at(i) == 'W' && t.at(i + 1) == '1' && t.at(i + 2) == 'U')
        return 3;
    return 0;
}

} // namespace

QByteArray maskSecrets(const QByteArray &t)
{
    QByteArray out;
    out.reserve(t.size());
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype code = secretCodeAt(t, i);
        if (code == 0) {
            out.append(t.at(i++));
            continue;
        }
        qsizetype j = i + code;
        if (j < t.size() && t.at(j) == '\x02')
            ++j; // the STX of a framed command
        if (j >= t.size() || t.at(j) != '(') {
            out.append(t.mid(i, j - i));
            i = j;
            continue;
        }
        const qsizetype close = t.indexOf(')', j + 1);
        out.append(t.mid(i, j + 1 - i));
        if (close > j + 1 || close < 0)
            out.append("***");
        i = close < 0 ? t.size() : close;
    }
    return out;
}

QString maskSecrets(const QString &text)
{
    // Secrets are ASCII; the other characters pass through as they are.
    if (!text.contains(QLatin1String("P1")) && !text.contains(QLatin1String("P2")) &&
        !text.contains(QLatin1String("W1U")))
        return text;
    return QString::fromUtf8(maskSecrets(text.toUtf8()));
}

} // namespace meter
