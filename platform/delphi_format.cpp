/*
 * Writes dates and numbers as text by Delphi-style patterns, reads numbers back, and converts
 * between QDateTime and day counts. formatDateTime() walks its pattern once, one run of equal
 * characters at a time. formatFloat() splits its pattern into sections, picks one by the value's
 * sign and by whether it rounds to zero, parses it into a Section and lays the digits from
 * roundedFixed() out by it. Those digits are of the absolute value, so the minus is decided
 * separately, at the end. Nothing is kept between calls.
 */
#include "delphi_format.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

QChar decimalSeparator()
{
    // The default QLocale is asked on each call, so a changed default takes effect at once. Only
    // the first character of a longer separator is used.
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QChar(u'.') : s.front();
}

QChar thousandSeparator()
{
    const QString s = QLocale().groupSeparator();
    return s.isEmpty() ? QChar(u' ') : s.front();
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

namespace {

QChar dateSeparator()
{
    // The first separator of the locale's short date format ("dd.MM.yyyy" gives ".").
    for (QChar c : QLocale().dateFormat(QLocale::ShortFormat)) {
        // Letters are field codes and quotes delimit literal text, so the first character that is
        // neither is taken as the separator.
        if (!c.isLetter() && c != u'\'')
            return c;
    }
    return u'-';
}

// Length of the run starting at i, ignoring case: "Hh" is a run of 2. i must lie inside p; the
// result is then at least 1, which is what keeps formatDateTime() moving forward.
int runLength(const QString &p, qsizetype i)
{
    const QChar c = p.at(i).toLower();
    int n = 0;
    while (i + n < p.size() && p.at(i + n).toLower() == c)
        ++n;
    return n;
}

// Pads with zeros on the left and never cuts: 7 at width 2 gives "07", 123 at width 2 stays "123".
QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QChar(u'0'));
}

} // namespace

// Each pass of the loop handles quoted text, an am/pm mark or one run of a letter, whose length
// picks the form. The checks are ordered: quotes come first so that letters inside them are
// copied, and the am/pm marks come before the runs, which would otherwise split them and read
// their "m" as a month.
QString formatDateTime(const QString &pattern, const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const QLocale loc;
    QString out;
    // Tells minutes from months for "m". In "hh:mm" the colon is no letter and leaves the flag
    // set, so "mm" is the minute; in "hh:nn mm" the "n" clears it and "mm" is the month.
    bool lastWasHour = false;
    // Looked up in the whole pattern beforehand, because the hour usually stands before its mark:
    // in "h:nn am/pm" the "h" must already be written on the 12-hour clock.
    bool hasAmPm = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                   pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // Without a closing quote the rest of the pattern is literal text, and i then ends
            // past the pattern, which stops the loop.
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const int n = runLength(pattern, i);
        bool wasHour = false;
        if (lc == u'y') {
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
        } else if (lc == u'm') {
            // Only "m" and "mm" can be minutes; "mmm" and longer are month names even right after
            // an hour.
            if (lastWasHour && n <= 2) {
                out += n == 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += pad(d.month(), 2);
            } else if (n == 3) {
                out += loc.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += loc.standaloneMonthName(d.month(), QLocale::LongFormat);
            }
        } else if (lc == u'd') {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += pad(d.day(), 2);
            else if (n == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
        } else if (lc == u'h') {
            int h = t.hour();
            if (hasAmPm) {
                // 13 becomes 1, while 0 and 12 both give 0 here and are written as 12.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n >= 2 ? pad(h, 2) : QString::number(h);
            wasHour = true;
        } else if (lc == u'n') {
            out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute());
        } else if (lc == u's') {
            out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second());
        } else if (lc == u'z') {
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
        } else if (c == u'/') {
            out += dateSeparator();
        } else {
            out += QString(n, c);
        }
        // A minute after an hour may be separated from it by other characters ("hh:mm").
        if (wasHour)
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        i += n;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

// One parsed section of a FormatFloat pattern. "#,##0.0# 'zł'" gives thousands, intZeros 1,
// fracZeros 1, fracPlaces 2 and the suffix " zł".
struct Section
{
    QString prefix, suffix;
    int intZeros = 0;   // '0' places before the point (from the first '0' on)
    int fracZeros = 0;  // '0' places after the point up to the last '0'
    int fracPlaces = 0; // all digit places after the point
    bool thousands = false;
    bool hasPoint = false;
    bool scientific = false;
    QChar expSign; // '+' or '-'
    QChar expChar; // 'E' or 'e'
    // Least number of exponent digits; shorter exponents get leading zeros, longer ones are
    // written whole.
    int expDigits = 0;
};

// Splits at semicolons outside quotes. The quotes stay in the pieces, since parseSection() still
// needs them to tell literal text from format characters. There is always at least one piece, and
// "0.00;" gives two, the second empty.
QStringList splitSections(const QString &pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Reads a section character by character. Literal text collects in one buffer, which becomes the
// prefix at the first digit place or point; what gathers later becomes the suffix. In a section
// without digit places or a point all the text is the prefix.
Section parseSection(const QString &s)
{
    Section sec;
    bool seenDigit = false, afterPoint = false, inZeros = false;
    int fracPlaceIndex = 0;
    QString literal;
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // An E counts as an exponent only after a digit place or point and with a sign behind it;
        // otherwise it is plain text.
        if (!sec.scientific && (c == u'E' || c == u'e') && i + 1 < s.size() &&
            (s.at(i + 1) == u'+' || s.at(i + 1) == u'-') && seenDigit) {
            sec.scientific = true;
            sec.expChar = c;
            sec.expSign = s.at(i + 1);
            i += 2;
            while (i < s.size() && s.at(i) == u'0') {
                ++sec.expDigits;
                ++i;
            }
            // The inner loop stopped on the first character after the zeros; stepping back lets
            // the for loop's own increment land on it instead of skipping it.
            --i;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!seenDigit) {
                sec.prefix = literal;
                literal.clear();
            }
            seenDigit = true;
            if (afterPoint) {
                ++fracPlaceIndex;
                ++sec.fracPlaces;
                // Remembers the position of the last '0', so that a '#' before it is a required
                // place too: "0.#0" gives fracZeros 2.
                if (c == u'0')
                    sec.fracZeros = fracPlaceIndex;
            } else {
                if (c == u'0')
                    inZeros = true;
                // Once a '0' was seen, a '#' after it counts as well: "#0#" needs two digits.
                if (inZeros)
                    ++sec.intZeros;
            }
            continue;
        }
        if (c == u'.' && !afterPoint && !sec.scientific) {
            if (!seenDigit) {
                sec.prefix = literal;
                literal.clear();
            }
            seenDigit = true;
            afterPoint = true;
            sec.hasPoint = true;
            continue;
        }
        if (c == u',' && !afterPoint && !sec.scientific) {
            sec.thousands = true;
            continue;
        }
        literal += c;
    }
    if (seenDigit)
        sec.suffix = literal;
    else
        sec.prefix = literal;
    return sec;
}

// The decimal digits of |v| rounded half away from zero at `frac` places after the point,
// starting from 18 significant digits, as Delphi's extended-precision conversion does.
QString roundedFixed(double v, int frac)
{
    // v must be finite: the loop below looks for the 'e' of the exponent, which "inf" and "nan" do
    // not have.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    // buf: d.ddddddddddddddddde[+-]xx
    QString digits;
    digits += QChar(buf[0]);
    // Starts behind the first digit and the point, so digits holds the 18 digits alone.
    int k = 2;
    while (buf[k] != 'e')
        digits += QChar(buf[k++]);
    const int exp10 = int(std::strtol(buf + k + 1, nullptr, 10));
    // Value = 0.digits * 10^(exp10+1). Position of the point within digits:
    int point = exp10 + 1;
    // 0.00123 has exponent -3 and so point -2: two zeros go in front, giving "00123..." with the
    // point before the first digit.
    if (point < 0) {
        digits = QString(-point, u'0') + digits;
        point = 0;
    }
    while (digits.size() < point)
        digits += u'0';
    // Keep point + frac digits, round on the next one.
    const int keep = point + frac;
    QString kept = digits.left(keep);
    while (kept.size() < keep)
        kept += u'0';
    // Only the next digit decides. 2.5 at 0 places gives 3, but 1.005 at 2 places gives 1.00,
    // because the double nearest to it lies slightly below.
    if (keep < digits.size() && digits.at(keep) >= u'5') {
        qsizetype j = kept.size() - 1;
        while (j >= 0) {
            if (kept.at(j) == u'9') {
                kept[j] = u'0';
                --j;
            } else {
                kept[j] = QChar(kept.at(j).unicode() + 1);
                break;
            }
        }
        // The carry ran out of digits: 9.96 at 1 place keeps "99", turns it to "00", then to "100"
        // with the point one place further, so "10.0".
        if (j < 0) {
            kept.prepend(u'1');
            ++point;
        }
    }
    const QString intPart = kept.left(point);
    const QString fracPart = kept.mid(point);
    // The point is always there, even with frac 0 ("3."), and the part before it is empty for a
    // value that stays below 1 (".50"). Callers split at it and must cope with both.
    return intPart + u'.' + fracPart;
}

QString groupThousands(const QString &digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right end: in "1234567" the digits left at i = 1 and i = 4 are 6 and 3,
        // so a separator goes before each.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// Formats |v| by one section.
QString formatSection(const Section &sec, double v, QChar decimal, QChar thousand)
{
    QString body;
    if (sec.scientific) {
        const int sig = std::max(1, sec.intZeros) + sec.fracPlaces;
        int exp = 0;
        double a = std::fabs(v);
        // Zero keeps exponent 0, since its logarithm is minus infinity.
        if (a != 0.0) {
            exp = static_cast<int>(std::floor(std::log10(a)));
            // More integer places take a smaller exponent: 1234.5 is 1.23E+03 by "0.00E+00" but
            // 12.35E+02 or so by "00.00E+00", with two digits before the point.
            exp -= std::max(1, sec.intZeros) - 1;
        }
        double mant = a / std::pow(10.0, exp);
        QString fixed = roundedFixed(mant, sec.fracPlaces);
        // Rounding may add an integer digit: 9.996 at two places becomes "10.00". The exponent is
        // then raised and the value rounded again, giving 1.00E+01.
        if (fixed.section(u'.', 0, 0).size() > std::max(1, sec.intZeros)) {
            ++exp;
            mant = a / std::pow(10.0, exp);
            fixed = roundedFixed(mant, sec.fracPlaces);
        }
        Q_UNUSED(sig);
        QString ip = fixed.section(u'.', 0, 0);
        QString fp = fixed.section(u'.', 1, 1);
        // Places given by '#' lose their trailing zeros; those up to the last '0' of the pattern
        // stay.
        while (fp.size() > sec.fracZeros && fp.endsWith(u'0'))
            fp.chop(1);
        body = ip + (fp.isEmpty() ? QString() : QString(decimal) + fp);
        QString e = QString::number(std::abs(exp));
        while (e.size() < sec.expDigits)
            e.prepend(u'0');
        body += sec.expChar;
        // A negative exponent always shows its minus; the plus is written only for the E+ form.
        if (exp < 0)
            body += u'-';
        else if (sec.expSign == u'+')
            body += u'+';
        body += e;
    } else {
        const QString fixed = roundedFixed(v, sec.fracPlaces);
        QString ip = fixed.section(u'.', 0, 0);
        QString fp = fixed.section(u'.', 1, 1);
        while (ip.size() > 1 && ip.startsWith(u'0'))
            ip.remove(0, 1);
        // A lone zero is dropped and comes back only if the pattern asks for it: 0.5 is ".5" by
        // "#.##" and "0.5" by "0.##".
        if (ip == QLatin1String("0"))
            ip.clear();
        while (ip.size() < sec.intZeros)
            ip.prepend(u'0');
        while (fp.size() > sec.fracZeros && fp.endsWith(u'0'))
            fp.chop(1);
        // Grouping follows the padding so that added zeros are grouped too: 12 by "0,000" becomes
        // "0012" and then "0,012" with a comma as separator.
        if (sec.thousands)
            ip = groupThousands(ip, thousand);
        body = ip;
        // With no fraction digits left the point goes as well: 3 by "0.##" is "3".
        if (!fp.isEmpty())
            body += decimal + fp;
    }
    return sec.prefix + body + sec.suffix;
}

// Whether v shows as zero at the section's precision: -0.004 does by "0.00". In scientific form
// only zero itself does, as the exponent keeps small values visible.
bool roundsToZero(const Section &sec, double v)
{
    if (sec.scientific)
        return v == 0.0;
    const QString fixed = roundedFixed(v, sec.fracPlaces);
    for (QChar c : fixed) {
        if (c != u'0' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

QString formatFloat(const QString &pattern, double value)
{
    return formatFloat(pattern, value, decimalSeparator(), thousandSeparator());
}

QString formatFloat(const QString &pattern, double value, QChar decimal, QChar thousand)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (pattern.isEmpty())
        return floatToStr(value, decimal);
    const QStringList parts = splitSections(pattern);
    const Section pos = parseSection(parts.value(0));
    // Checked before the sign, so that a small negative value which rounds to zero takes the zero
    // section too. It is formatted as 0.0, so a section of text only, such as "'brak'", gives just
    // that text.
    if (parts.size() >= 3 && !parts.at(2).isEmpty() && roundsToZero(pos, value))
        return formatSection(parseSection(parts.at(2)), 0.0, decimal, thousand);
    // The section gets no minus added and must bring its own sign: -1.5 by "0.00;(0.00)" is
    // "(1.50)". An empty section falls through to the positive one.
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return formatSection(parseSection(parts.at(1)), value, decimal, thousand);
    const QString s = formatSection(pos, value, decimal, thousand);
    // The minus goes before the prefix as well, and is left out when only zeros would follow it.
    if (value < 0 && !roundsToZero(pos, value))
        return u'-' + s;
    return s;
}

QString floatToStr(double value)
{
    return floatToStr(value, decimalSeparator());
}

QString floatToStr(double value, QChar decimal)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    // 15 digits hide the binary remainder: 0.1 + 0.2 gives 0.3. From 1E+15 up, and below 0.0001,
    // %G switches to an exponent.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    QString s = QString::fromLatin1(buf);
    // "%G" writes exponents as E+20 / E-05; FloatToStr writes E+20 and E-5.
    const qsizetype e = s.indexOf(u'E');
    QString mant = e < 0 ? s : s.left(e);
    QString exp = e < 0 ? QString() : s.mid(e + 1);
    if (!exp.isEmpty()) {
        const int x = exp.toInt();
        exp = QStringLiteral("E") + (x < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
              QString::number(std::abs(x));
    }
    mant.replace(u'.', decimal);
    return mant + exp;
}

// Rewrites the text with '.' as the separator, letting through only characters a number may hold,
// then leaves the final check to the C locale. *value is written on success only.
bool parseDouble(const QString &text, QChar sep, double *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString c;
    c.reserve(t.size());
    bool seenSep = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        // isDigit() also accepts digits of other scripts; the limit keeps to ASCII.
        const bool digit = ch.isDigit() && ch.unicode() < 128;
        const bool sign =
            (ch == u'-' || ch == u'+') && (i == 0 || t.at(i - 1) == u'e' || t.at(i - 1) == u'E');
        const bool exponent = (ch == u'e' || ch == u'E') && i > 0;
        // A second separator falls through to the refusal, and so does a '.' when sep is ','.
        if (ch == sep && !seenSep) {
            c += u'.';
            seenSep = true;
        } else if (digit || sign || exponent) {
            c += ch;
        } else {
            return false;
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok)
        return false;
    *value = v;
    return true;
}

// The two readings cannot be mixed: "1,5" fails the first and passes the second, "1,234.5" fails
// both. "1,234" is read as 1.234, not as a thousand.
bool parseDoubleEither(const QString &text, double *value)
{
    return parseDouble(text, u'.', value) || parseDouble(text, u',', value);
}

// ---------------------------------------------------------------------------------------------
// TDateTime

namespace {
// Day 0 of the count; 1 January 1900 is day 2.
const QDate kEpoch(1899, 12, 30);
}

double toTDateTime(const QDateTime &value)
{
    const double days = static_cast<double>(kEpoch.daysTo(value.date()));
    // 29 December 1899, 6:00 is day -1 with fraction 0.25, so -1.25 and not -0.75.
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as a TDateTime does.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromTDateTime(double days)
{
    const double whole = std::trunc(days);
    // The fraction is taken without its sign, so -1.25 gives day -1 at 6:00.
    double frac = std::fabs(days - whole);
    qint64 ms = std::llround(frac * 86400000.0);
    qint64 d = static_cast<qint64>(whole);
    // Rounding to milliseconds can reach a full day, which QTime does not accept: 2.9999999999
    // becomes day 3 at 0:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        d += days >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace platform
