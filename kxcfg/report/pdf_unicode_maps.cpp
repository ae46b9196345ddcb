#include "pdf_unicode_maps.h"

#include <QList>

#include <cctype>
#include <optional>

namespace kxcfg {

namespace {

// The cross-reference table's entries are 20 bytes each: "nnnnnnnnnn ggggg n" and a line end.
constexpr qsizetype XrefEntrySize = 20;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

qsizetype skipSpace(const QByteArray &b, qsizetype at)
{
    while (at < b.size() && isSpace(b.at(at)))
        ++at;
    return at;
}

// The whole number at `at` (after blanks), and where it ends.
std::optional<qint64> numberAt(const QByteArray &b, qsizetype &at)
{
    at = skipSpace(b, at);
    const qsizetype start = at;
    while (at < b.size() && std::isdigit(static_cast<unsigned char>(b.at(at))))
        ++at;
    if (at == start || at - start > 12)
        return std::nullopt;
    return b.mid(start, at - start).toLongLong();
}

// The offsets of the objects in use, as the last cross-reference table lists them.
QList<qsizetype> objectOffsets(const QByteArray &pdf)
{
    QList<qsizetype> offsets;
    qsizetype at = pdf.lastIndexOf("startxref");
    if (at < 0)
        return offsets;
    at += 9;
    const std::optional<qint64> table = numberAt(pdf, at);
    if (!table || *table < 0 || *table >= pdf.size() || !pdf.sliced(*table).startsWith("xref"))
        return offsets;
    at = *table + 4;
    // Subsections: the first object's number and their count, then the entries.
    while (true) {
        const std::optional<qint64> first = numberAt(pdf, at);
        const std::optional<qint64> count = first ? numberAt(pdf, at) : std::nullopt;
        if (!count)
            return offsets;
        at = skipSpace(pdf, at);
        for (qint64 i = 0; i < *count && at + XrefEntrySize <= pdf.size(); ++i, at += XrefEntrySize) {
            const QByteArray entry = pdf.mid(at, XrefEntrySize);
            const qint64 offset = entry.left(10).toLongLong();
            if (entry.at(17) == 'n' && offset > 0 && offset < pdf.size())
                offsets << qsizetype(offset);
        }
    }
}

// The data of the stream object at `offset` whose dictionary gives its length directly:
// [begin, end). Nothing for any other object.
std::optional<std::pair<qsizetype, qsizetype>> streamAt(const QByteArray &pdf, qsizetype offset)
{
    const qsizetype dictionary = pdf.indexOf("<<", offset);
    // "12 0 obj", then the dictionary.
    const qsizetype header = pdf.indexOf("obj", offset);
    if (header < 0 || header - offset > 24 || dictionary < 0 || skipSpace(pdf, header + 3) != dictionary)
        return std::nullopt;
    const qsizetype dictionaryEnd = pdf.indexOf(">>", dictionary);
    const qsizetype length = pdf.indexOf("/Length", dictionary);
    if (dictionaryEnd < 0 || length < 0 || length > dictionaryEnd)
        return std::nullopt;
    qsizetype at = length + 7;
    const std::optional<qint64> size = numberAt(pdf, at);
    // A length given by reference ("/Length 12 0 R") is not the map's.
    if (!size || skipSpace(pdf, at) != dictionaryEnd)
        return std::nullopt;
    at = skipSpace(pdf, dictionaryEnd + 2);
    if (!pdf.sliced(at).startsWith("stream"))
        return std::nullopt;
    at += 6;
    if (pdf.sliced(at).startsWith("\r\n"))
        at += 2;
    else if (at < pdf.size() && pdf.at(at) == '\n')
        ++at;
    else
        return std::nullopt;
    if (*size > pdf.size() - at)
        return std::nullopt;
    return std::pair{at, at + qsizetype(*size)};
}

// A character map's entries, read one token at a time: the sources and destinations of its
// ranges ("<lo> <hi> <dst>" or "<lo> <hi> [<dst> ...]") and of its single characters ("<src>
// <dst>"). A destination that is the tab, where it stands for one glyph, becomes the space.
class MapMender
{
public:
    MapMender(QByteArray &pdf, qsizetype begin, qsizetype end) : m_pdf(pdf), m_at(begin), m_end(end) {}

    int run()
    {
        while (m_at < m_end) {
            const char c = m_pdf.at(m_at);
            if (c == '<')
                hexString();
            else if (c == '[' || c == ']')
                bracket(c);
            else if (std::isalpha(static_cast<unsigned char>(c)))
                keyword();
            else
                ++m_at;
        }
        return m_mended;
    }

private:
    enum class Section { None, Ranges, Chars };

    void keyword()
    {
        const qsizetype start = m_at;
        while (m_at < m_end && std::isalpha(static_cast<unsigned char>(m_pdf.at(m_at))))
            ++m_at;
        const QByteArray word = m_pdf.mid(start, m_at - start);
        if (word == "beginbfrange")
            m_section = Section::Ranges;
        else if (word == "beginbfchar")
            m_section = Section::Chars;
        else if (word.startsWith("end"))
            m_section = Section::None;
        m_position = 0;
        m_inArray = false;
    }

    void bracket(char c)
    {
        ++m_at;
        m_inArray = c == '[' && m_section == Section::Ranges && m_position == 2;
        if (c == ']')
            m_position = 0;
    }

    void hexString()
    {
        const qsizetype close = m_pdf.indexOf('>', m_at);
        if (close < 0 || close >= m_end) {
            m_at = m_end;
            return;
        }
        const qsizetype start = m_at + 1;
        const QByteArray digits = m_pdf.mid(start, close - start);
        m_at = close + 1;
        if (m_section == Section::None)
            return;
        if (m_inArray) {
            mend(start, digits);
            return;
        }
        const int entrySize = m_section == Section::Ranges ? 3 : 2;
        if (m_position == 0)
            m_low = digits;
        // A range's destination stands for one glyph only where the range is one glyph long.
        const bool destination = m_position == entrySize - 1;
        if (destination && (m_section == Section::Chars || m_low == m_high))
            mend(start, digits);
        if (m_position == 1)
            m_high = digits;
        m_position = (m_position + 1) % entrySize;
    }

    void mend(qsizetype at, const QByteArray &digits)
    {
        if (digits.compare("0009", Qt::CaseInsensitive) != 0)
            return;
        m_pdf.replace(at, digits.size(), "0020");
        ++m_mended;
    }

    QByteArray &m_pdf;
    qsizetype m_at;
    qsizetype m_end;
    Section m_section = Section::None;
    int m_position = 0; // the token's place in its entry
    bool m_inArray = false;
    QByteArray m_low, m_high;
    int m_mended = 0;
};

} // namespace

int mendSpaceGlyphs(QByteArray &pdf)
{
    int mended = 0;
    for (const qsizetype offset : objectOffsets(pdf)) {
        const auto stream = streamAt(pdf, offset);
        if (!stream)
            continue;
        const auto [begin, end] = *stream;
        const QByteArray data = pdf.mid(begin, end - begin);
        if (!data.contains("begincmap") || !data.contains("/CMapType 2"))
            continue;
        mended += MapMender(pdf, begin, end).run();
    }
    return mended;
}

} // namespace kxcfg
