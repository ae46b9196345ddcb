#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/file_read.h"

namespace platform {

// A Windows-style ini file, read and written as the Windows profile functions do: sections and
// keys in file order, names compared without regard to case, the first of two equal keys wins,
// values read verbatim (blanks around them trimmed and one pair of enclosing quotes removed),
// Windows-1250 text, CRLF line ends. Lines the class does not
// understand and sections nobody touches are kept as they are, so a file that is loaded and
// saved without a change is written back byte for byte.
//
// Changes are held in memory until save(), which replaces the file atomically.
class IniFile
{
public:
    // No settings file is larger; a larger one is not read (and says so).
    static constexpr qint64 MaxSize = qint64{1024} * 1024;

    IniFile() = default;
    // Reads the file (see load()).
    explicit IniFile(const QString &path);

    QString fileName() const { return m_path; }
    // Reads the file again; a missing file reads as empty. False when it exists but cannot be
    // read (not a regular file, larger than MaxSize, not text, no permission): it then reads as empty and
    // loadError() says why.
    bool load();
    bool loadFailed() const { return m_loadError.kind != FileReadError::Kind::None; }
    // "<file>: <reason>" of the last load that failed.
    QString loadError() const { return m_loadError.message(); }
    // Refused, with a message, when the last load failed: a file that was not read is kept.
    bool save(QString *error = nullptr);
    bool isModified() const { return m_modified; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Delphi's StrToIntDef rules: optional sign, decimal or "$"/"0x" hexadecimal; else def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer read; non-zero is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // The keys of a section with their values as readString() reads them (of a key written twice,
    // the first), in file order, in one pass over the file.
    QList<QPair<QString, QString>> values(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // The file's bytes as save() would write them.
    QByteArray toBytes() const;
    void setBytes(const QByteArray &bytes);

private:
    struct Line
    {
        QByteArray text; // without the line end
        QByteArray eol;  // "\r\n", "\n", "\r" or empty for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed
    {
        Kind kind = Kind::Other;
        QString name;  // section or key name
        QString value; // raw value text, trimmed
    };
    static Parsed parse(const QByteArray &text);
    // Whether the line is a section header, without decoding it.
    static bool isSection(const QByteArray &text);
    // Index of the section header line, or -1.
    qsizetype findSection(const QString &section) const;
    // Index of the key line inside the section starting at header, or -1.
    qsizetype findKey(qsizetype header, const QString &key) const;
    // One past the last line of the section starting at header.
    qsizetype sectionEnd(qsizetype header) const;
    void ensureLastLineEnded();

    QString m_path;
    QList<Line> m_lines;
    bool m_modified = false;
    FileReadError m_loadError;
};

// Delphi's StrToIntDef.
int strToIntDef(const QString &text, int def);
bool strToIntOk(const QString &text, int *value);

} // namespace platform
