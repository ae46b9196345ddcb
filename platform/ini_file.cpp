/*
 * Keeps an ini file in memory as its raw lines, so that editing one key leaves the bytes of the
 * other lines, comments and spacing included, as they were read. load() splits the file into
 * m_lines; lookups parse those lines afresh on each call, since no index is kept, and writers
 * change m_lines and set m_modified. toBytes() joins the lines again and save() writes them out,
 * which it refuses to do after a failed load. Names match without regard to case, and the first
 * match counts.
 */
#include "ini_file.h"

#include "save_file.h"
#include "win1250.h"

#include <QFile>
#include <QSet>

namespace platform {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Works on bytes, before decoding, and strips spaces and tabs only. A line of nothing but blanks
// gives an empty result, which writeString() relies on to spot blank lines.
QByteArray trimmedBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString unquoted(const QString &value)
{
    // At least two characters, so that a lone quote is not taken as both ends of a pair. One pair
    // is removed: '"a"' in single quotes keeps its double ones.
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == u'"' || q == u'\'') && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

// Takes an optional sign, then decimal digits or hexadecimal ones after $ or 0x. On failure *value
// is left untouched.
bool strToIntOk(const QString &text, int *value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is not a number.
    if (s.isEmpty())
        return false;
    // Checked by hand because toLongLong() would itself accept a second sign or surrounding
    // spaces: "--5" has lost one minus by now and would pass as -5.
    for (QChar c : s) {
        if (base == 10 ? !(c >= u'0' && c <= u'9') : !isxdigit(c.toLatin1()))
            return false;
    }
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok, base);
    if (!ok)
        return false;
    // v holds digits only and so is never negative, which means that negating it cannot overflow.
    const qlonglong signedValue = negative ? -v : v;
    // Hexadecimal literals cover the whole 32-bit pattern, as in Delphi.
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL) {
        *value = static_cast<int>(static_cast<quint32>(v));
        // So "$FFFFFFFF" gives -1, while "-$10" skips this branch and gives -16 through the range
        // check below.
        return true;
    }
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    *value = static_cast<int>(signedValue);
    return true;
}

int strToIntDef(const QString &text, int def)
{
    int v = 0;
    return strToIntOk(text, &v) ? v : def;
}

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

bool IniFile::load()
{
    m_lines.clear();
    m_modified = false;
    m_loadError = {};
    FileReadError error;
    const std::optional<QByteArray> bytes = readTextFile(m_path, MaxSize, &error);
    if (!bytes) {
        // A file that does not exist counts as an empty one, so a later save() can create it.
        if (error.kind == FileReadError::Kind::Missing)
            return true;
        // Kept so that save() knows the lines in memory do not stand for what is on disk.
        m_loadError = error;
        return false;
    }
    setBytes(*bytes);
    // setBytes() marks the contents as modified, but what was just read equals the file.
    m_modified = false;
    return true;
}

// Each line keeps its own ending (CR LF, a lone CR or a lone LF), so toBytes() gives back exactly
// these bytes. A last line without an ending gets an empty eol; "a\r\n" makes one line, not two.
void IniFile::setBytes(const QByteArray &bytes)
{
    m_lines.clear();
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        Line line{bytes.mid(pos, end - pos), {}};
        if (end < bytes.size()) {
            if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
                line.eol = "\r\n";
            else
                line.eol = QByteArray(1, bytes[end]);
        }
        pos = end + line.eol.size();
        m_lines.append(line);
    }
    m_modified = true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Line &l : m_lines)
        out += l.text + l.eol;
    return out;
}

bool IniFile::save(QString *error)
{
    // A file that could not be read is not replaced by what little was known of it.
    if (loadFailed()) {
        if (error)
            *error = QStringLiteral("%1; ustawienia nie zostaną zapisane").arg(loadError());
        return false;
    }
    if (!writeFileAtomically(m_path, toBytes(), error))
        return false;
    // Reached only once the write has succeeded; after a failure the changes still count as
    // unsaved.
    m_modified = false;
    return true;
}

// Text after the closing bracket is ignored, and a line that starts with a bracket is never a key,
// even if it holds '='. The first '=' splits a key line: "a=b=c" is a with the value "b=c". The
// value keeps its quotes; the readers take them off.
IniFile::Parsed IniFile::parse(const QByteArray &text)
{
    Parsed p;
    const QByteArray t = trimmedBlanks(text);
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = fromWin1250(trimmedBlanks(t.mid(1, close - 1)));
        }
        return p;
    }
    const qsizetype eq = t.indexOf('=');
    if (eq > 0) {
        p.kind = Kind::Key;
        p.name = fromWin1250(trimmedBlanks(t.left(eq)));
        p.value = fromWin1250(trimmedBlanks(t.mid(eq + 1)));
    }
    return p;
}

// Must agree with parse() on what a header is, as sectionEnd() and findSection() rely on it. It
// decodes no text, which keeps the scans cheap.
bool IniFile::isSection(const QByteArray &text)
{
    qsizetype b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    return b < text.size() && text[b] == '[' && text.indexOf(']', b) > b;
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!isSection(m_lines[i].text))
            continue;
        const Parsed p = parse(m_lines[i].text);
        if (p.kind == Kind::Section && p.name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The index just past the section: the next header, or the number of lines. A '[' without its ']'
// does not end a section.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isSection(m_lines[i].text))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString &key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(m_lines[i].text);
        if (p.kind == Kind::Key && p.name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return def;
    const qsizetype k = findKey(h, key);
    if (k < 0)
        return def;
    return unquoted(parse(m_lines[k].text).value);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    // A missing key, like text that is not a number, ends up as def.
    return strToIntDef(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const qsizetype h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : m_lines) {
        const Parsed p = parse(l.text);
        if (p.kind == Kind::Section)
            out << p.name;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i) {
        const Parsed p = parse(m_lines[i].text);
        if (p.kind == Kind::Key)
            out << p.name;
    }
    return out;
}

QList<QPair<QString, QString>> IniFile::values(const QString &section) const
{
    QList<QPair<QString, QString>> out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    // Of keys that differ only in case the first one wins, so the result agrees with readString().
    QSet<QString> seen;
    for (qsizetype i = h + 1; i < m_lines.size() && !isSection(m_lines[i].text); ++i) {
        const Parsed p = parse(m_lines[i].text);
        if (p.kind != Kind::Key)
            continue;
        const QString folded = p.name.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            out.append({p.name, unquoted(p.value)});
        }
    }
    return out;
}

// Without this, a line appended after an unterminated last one would run into it in toBytes().
void IniFile::ensureLastLineEnded()
{
    if (!m_lines.isEmpty() && m_lines.back().eol.isEmpty())
        m_lines.back().eol = "\r\n";
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray line = toWin1250(key) + '=' + toWin1250(value);
    qsizetype h = findSection(section);
    if (h < 0) {
        ensureLastLineEnded();
        m_lines.append(Line{'[' + toWin1250(section) + ']', "\r\n"});
        m_lines.append(Line{line, "\r\n"});
        m_modified = true;
        return;
    }
    const qsizetype k = findKey(h, key);
    if (k >= 0) {
        // The same value written again leaves the line as it was (spacing included).
        if (parse(m_lines[k].text).value != value) {
            // Only the text is replaced; the line keeps its own ending.
            m_lines[k].text = line;
            m_modified = true;
        }
        return;
    }
    // New keys go after the section's last non-blank line.
    qsizetype at = sectionEnd(h);
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, at goes from 3
    // to 2, so the blank line still separates the sections. The bound h + 1 keeps the key below
    // its header.
    while (at > h + 1 && trimmedBlanks(m_lines[at - 1].text).isEmpty())
        --at;
    if (at == m_lines.size())
        ensureLastLineEnded();
    m_lines.insert(at, Line{line, "\r\n"});
    m_modified = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return;
    const qsizetype k = findKey(h, key);
    if (k < 0)
        return;
    // Removes the first match only; a repeated key further down the section is then the one found.
    m_lines.removeAt(k);
    m_modified = true;
}

void IniFile::eraseSection(const QString &section)
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return;
    // Everything up to the next header goes, comments and blank lines included.
    m_lines.remove(h, sectionEnd(h) - h);
    m_modified = true;
}

} // namespace platform
