/*
 * Compiles the text of a reading template to byte code and turns byte code back into text. The
 * compiler takes one line at a time: a line holding a statement keyword becomes codes with
 * operands, and another line becomes data after its substitutions. Codes lie from 0x80 up, which
 * is how the decoder tells them from plain text. The statement table, the insertion words and the
 * code names describe the same codes, so a change to one has to be carried to the others and to
 * the operand sizes in decodeScript().
 */
#include "reading_script.h"

#include "platform/ini_file.h"

#include <array>

namespace kxcfg {

namespace {

// How a statement keyword's operands are taken from its line and written.
enum class Operands {
    None,
    Byte,  // n after the first comma, one byte
    Word,  // n after the first comma, two bytes, low byte first
    DWord, // n after the first comma, four bytes, low byte first
    Pair,  // a between the first and second comma, b after the second, four bytes each
};

// One row of the table that both recognises keyword lines and drives their encoding; operands
// selects the branch in Compiler::statements().
struct Statement
{
    const char *keyword;
    quint8 code;
    Operands operands;
};

// In the order their codes are written when one line holds several.
constexpr std::array<Statement, 9> Statements = {{
    {"#BEGIN_CHECKING", 0x80, Operands::Byte},
    {"#END_CHECKING", 0x81, Operands::None},
    {"#FLUSH_BUFFER", 0x82, Operands::None},
    {"#DELAY", 0x83, Operands::Word},
    {"#WAIT_FOR_TRANSMISSION", 0x84, Operands::DWord},
    {"#WAIT_FOR_SILENT", 0x85, Operands::Pair},
    {"#IGNORE_ON", 0x86, Operands::None},
    {"#IGNORE_OFF", 0x87, Operands::None},
    {"#END_OF_SCRIPT", 0xFF, Operands::None},
}};

// The date and time insertions of data lines, codes 0x8A..0x8F in this order.
constexpr std::array<const char *, 6> InsertWords = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};

// Indexed by code minus 0x80, so the order is fixed and the 16 entries cover 0x80 to 0x8F. 0xFF
// lies outside and is named in decodeScript() itself.
const char *const CodeNames[] = {
    "BEGIN_CHECKING",  "END_CHECKING", "FLUSH_BUFFER", "DELAY",       "WAIT_FOR_TRANSMISSION",
    "WAIT_FOR_SILENT", "IGNORE_ON",    "IGNORE_OFF",   "RESET_BCC",   "INSERT_BCC",
    "INSERT_YEAR",     "INSERT_MONTH", "INSERT_DAY",   "INSERT_HOUR", "INSERT_MINUTE",
    "INSERT_SECOND",
};

// Writes the low size bytes of v: 500 in two bytes is F4 01. Negative operands arrive here in
// two's complement, so -1 in one byte is FF.
void appendLittleEndian(QByteArray &out, quint32 v, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Starts at the highest byte and shifts down to the lowest: F4 01 gives 1 * 256 + 244 = 500. The
// caller must make sure that size bytes are there from at on.
quint32 readLittleEndian(const QByteArray &in, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(in.at(at + i));
    return v;
}

std::optional<int> integer(const QByteArray &text)
{
    int v = 0;
    if (!platform::strToIntOk(QString::fromLatin1(text), &v))
        return std::nullopt;
    return v;
}

// Holds the output, the error and the line number of one compilation. run() does not reset them,
// so an object serves for a single run, and the context it refers to must outlive it.
class Compiler
{
public:
    explicit Compiler(const ScriptContext &context) : m_context(context) {}

    // Line ends only separate lines and are not put into the code; a template that needs them in
    // its data writes "#0D#0A". The first failing line stops the run, and the code gathered so far
    // is dropped in favour of the error.
    CompiledScript run(const QByteArray &source)
    {
        qsizetype from = 0;
        for (int lineNumber = 1;; ++lineNumber) {
            const qsizetype end = source.indexOf("\r\n", from);
            if (end < 0)
                break; // text after the last line end adds nothing
            const QByteArray line = source.mid(from, end - from);
            from = end + 2;
            m_line = lineNumber;
            const bool ok = isKeywordLine(line) ? statements(line) : data(line);
            if (!ok)
                return {{}, m_error};
        }
        return {m_out, {}};
    }

private:
    static bool isKeywordLine(const QByteArray &line)
    {
        // A keyword counts anywhere in the line, not just at its start. One match makes the whole
        // line a statement line, and its other text does not reach the output as data.
        for (const Statement &s : Statements) {
            if (line.contains(s.keyword))
                return true;
        }
        return false;
    }

    // Returns false so that a caller can report and leave in one statement; run() then picks up
    // m_error.
    bool fail(const QString &why)
    {
        m_error = QStringLiteral("wiersz %1 wzorca: %2").arg(m_line).arg(why);
        return false;
    }

    bool operandError(const QByteArray &text)
    {
        return fail(QStringLiteral("„%1” nie jest liczbą").arg(QString::fromLatin1(text)));
    }

    // Each operand text as a number in its number of bytes, low byte first.
    bool appendOperands(QByteArray &out, std::initializer_list<std::pair<QByteArray, int>> operands)
    {
        for (const auto &[text, size] : operands) {
            const std::optional<int> v = integer(text);
            if (!v)
                return operandError(text);
            // The cast keeps the bit pattern of a negative number, so -1 in four bytes is FF FF FF
            // FF.
            appendLittleEndian(out, static_cast<quint32>(*v), size);
        }
        return true;
    }

    // The commas are located once for the line, so several keywords on it share the same operand
    // text. "#DELAY,500" gives 83 F4 01, and "#WAIT_FOR_SILENT,1000,200" gives 85 E8 03 00 00 C8
    // 00 00 00.
    bool statements(const QByteArray &line)
    {
        const qsizetype comma1 = line.indexOf(',');
        const qsizetype comma2 = comma1 < 0 ? -1 : line.indexOf(',', comma1 + 1);
        const QByteArray afterFirst = comma1 < 0 ? QByteArray() : line.mid(comma1 + 1);
        for (const Statement &s : Statements) {
            if (!line.contains(s.keyword))
                continue;
            m_out.append(static_cast<char>(s.code));
            switch (s.operands) {
            case Operands::None: break;
            case Operands::Byte:
                if (!appendOperands(m_out, {{afterFirst, 1}}))
                    return false;
                break;
            case Operands::Word:
                if (!appendOperands(m_out, {{afterFirst, 2}}))
                    return false;
                break;
            case Operands::DWord:
                if (!appendOperands(m_out, {{afterFirst, 4}}))
                    return false;
                break;
            case Operands::Pair: {
                // Without a second comma the length -1 takes the rest of the line as the first
                // operand, and the second one stays empty.
                const QByteArray aText =
                    comma1 < 0 ? QByteArray() : line.mid(comma1 + 1, comma2 < 0 ? -1 : comma2 - comma1 - 1);
                const QByteArray bText = comma2 < 0 ? QByteArray() : line.mid(comma2 + 1);
                if (!appendOperands(m_out, {{aText, 4}, {bText, 4}}))
                    return false;
                break;
            }
            }
        }
        return true;
    }

    bool data(QByteArray line)
    {
        line.replace("#RESET_BCC", QByteArray(1, char(0x88)));
        line.replace("#INSERT_BCC", QByteArray(1, char(0x89)));
        line.replace("#METER_NUMBER", m_context.meterNumber);
        // The speed is asked for only when the line uses it, so a port without a speed digit does
        // not stop other templates.
        if (line.contains("#SPEEDID")) {
            if (!m_context.speedDigit)
                return fail(QStringLiteral("port licznika nie ma wybranej prędkości"));
            line.replace("#SPEEDID", QByteArray(1, *m_context.speedDigit));
        }
        // Replaced before the insertions are parsed, so that it can stand as their b argument.
        // With 3 days chosen it becomes -259200, three days back in seconds.
        line.replace("#DAYSPREV", QByteArray::number(-86400LL * m_context.dni));
        // The date and time insertions put binary operands into the line; the escapes apply to
        // the text around them only, never to those bytes.
        QByteArray out;
        for (;;) {
            qsizetype at = -1;
            quint8 code = 0;
            qsizetype keywordLength = 0;
            // Looks for the leftmost insertion of any sort, since the line is consumed from left
            // to right. The position in InsertWords gives the code: DAY is at 2 and becomes 0x8C.
            for (std::size_t i = 0; i < InsertWords.size(); ++i) {
                const QByteArray keyword = QByteArray("#INSERT_") + InsertWords[i];
                const qsizetype found = line.indexOf(keyword);
                if (found >= 0 && (at < 0 || found < at)) {
                    at = found;
                    code = static_cast<quint8>(0x8A + i);
                    keywordLength = keyword.size();
                }
            }
            if (at < 0)
                break;
            QByteArray bytes;
            qsizetype end = 0;
            if (!insertion(line, at, keywordLength, code, &bytes, &end))
                return false;
            // The text before the insertion is finished here and then cut off, so the next round
            // sees only what is still unprocessed.
            out += escapes(line.left(at)) + bytes;
            line.remove(0, end);
        }
        m_out.append(out + escapes(line));
        return true;
    }

    // "#01".."#1F" in script text stand for the control characters 0x01..0x1F.
    static QByteArray escapes(QByteArray text)
    {
        // Two upper-case hex digits are needed: "#0D" becomes a carriage return, while "#0d" stays
        // as it is.
        for (int k = 1; k <= 31; ++k)
            text.replace(QByteArray("#") + QByteArray::number(k, 16).rightJustified(2, '0').toUpper(),
                         QByteArray(1, static_cast<char>(k)));
        return text;
    }

    // The insertion at `at`: the keyword, three commas, a, b and c (the run of digits and "-"
    // after the third comma) become the code, a (one byte), b (four bytes) and c (one byte) in
    // bytes; end is where the insertion's text ends in the line.
    bool insertion(const QByteArray &line, qsizetype at, qsizetype keywordLength, quint8 code,
                   QByteArray *bytes, qsizetype *end)
    {
        // "#INSERT_DAY,2,-259200,2#0D" gives 8C 02 80 0B FC FF 02, and the "#0D" is left to the
        // caller. Anything between the keyword and the first comma is passed over.
        std::array<qsizetype, 3> commas{};
        qsizetype from = at + keywordLength;
        for (qsizetype &c : commas) {
            c = line.indexOf(',', from);
            if (c < 0)
                return fail(QStringLiteral("po „%1” brakuje trzech argumentów")
                                .arg(QString::fromLatin1(line.mid(at, keywordLength))));
            from = c + 1;
        }
        // The third argument has no comma after it, so it ends at the first character that is
        // neither a digit nor "-"; data may follow it directly.
        qsizetype stop = commas[2] + 1;
        while (stop < line.size() && (line[stop] == '-' || (line[stop] >= '0' && line[stop] <= '9')))
            ++stop;
        *bytes = QByteArray(1, static_cast<char>(code));
        if (!appendOperands(*bytes, {{line.mid(commas[0] + 1, commas[1] - commas[0] - 1), 1},
                                     {line.mid(commas[1] + 1, commas[2] - commas[1] - 1), 4},
                                     {line.mid(commas[2] + 1, stop - commas[2] - 1), 1}}))
            return false;
        *end = stop;
        return true;
    }

    const ScriptContext &m_context;
    QByteArray m_out;
    QString m_error;
    // Counted from 1 and set before a line is compiled, because fail() puts it into the message.
    int m_line = 0;
};

} // namespace

// The digit is the position in the table: "300" gives '0', "9600" gives '5' and "38400" gives '7'.
// The text must match exactly.
std::optional<char> speedDigit(const QString &speedText)
{
    static const char *const speeds[] = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
    for (int i = 0; i < 8; ++i) {
        if (speedText == QLatin1String(speeds[i]))
            return static_cast<char>('0' + i);
    }
    return std::nullopt;
}

CompiledScript compileScript(const QByteArray &source, const ScriptContext &context)
{
    return Compiler(context).run(source);
}

// The result is for reading, not for compiling again: code names come without "#", and control
// characters stay raw bytes. A data byte of 0x80 or more is taken as a code.
QByteArray decodeScript(const QByteArray &field)
{
    QByteArray out;
    const QByteArray lineEnd("\r\n");
    qsizetype i = 0;
    while (i < field.size()) {
        const quint8 b = static_cast<quint8>(field[i++]);
        if (b < 0x80) {
            out.append(static_cast<char>(b));
            continue;
        }
        // Decoding goes on after the end code, so the bytes that fill the rest of the field appear
        // in the text too.
        if (b == 0xFF) {
            out += "END_OF_SCRIPT" + lineEnd;
            continue;
        }
        // Keeps the index into CodeNames within its 16 entries.
        if (b >= 0x90)
            continue;
        int operands = 0;
        switch (b) {
        case 0x80: operands = 1; break;
        case 0x83: operands = 2; break;
        case 0x84: operands = 4; break;
        case 0x85: operands = 8; break;
        // Insertions carry 1 + 4 + 1 bytes; the remaining codes have no operands.
        default: operands = b >= 0x8A ? 6 : 0; break;
        }
        // Checked before any operand is read, as the reads below do no length test of their own.
        if (field.size() - i < operands)
            break;
        QByteArray text = CodeNames[b - 0x80];
        switch (b) {
        case 0x80:
        case 0x83:
        case 0x84: text += ',' + QByteArray::number(readLittleEndian(field, i, operands)); break;
        case 0x85:
            text += ',' + QByteArray::number(readLittleEndian(field, i, 4)) + ',' +
                    QByteArray::number(readLittleEndian(field, i + 4, 4));
            break;
        default:
            if (b >= 0x8A) {
                // Only b and c are read as signed, since they can count backwards: 02 80 0B FC FF
                // 02 after 8C gives "INSERT_DAY,2,-259200,2".
                text += ',' + QByteArray::number(static_cast<quint8>(field[i])) + ',' +
                        QByteArray::number(static_cast<qint32>(readLittleEndian(field, i + 1, 4))) + ',' +
                        QByteArray::number(static_cast<qint8>(field[i + 5]));
            }
            break;
        }
        i += operands;
        out += text;
        if (b != 0x88)
            out += lineEnd;
    }
    return out;
}

} // namespace kxcfg
