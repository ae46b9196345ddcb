#pragma once

// The catalogue of reading templates: the ini file "scp.cfg" in the folder "Skrypty" beside the
// program, one section per meter type, and the template files it names in the same folder.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class IniFile;
}

namespace kxcfg {

// A readout of a meter type and its template.
struct TemplateReadout
{
    QString name;
    // The template file, relative to the template folder ("/" between folders).
    QString fileName;
    // The template reads back days of load profile (key n + 2 rather than n + 1).
    bool backDays = false;
};

struct TemplateMeterType
{
    QString name; // key "00"; empty when absent
    QList<TemplateReadout> readouts;
};

// In the order of the file's sections. Key "00" names the type; keys n = 10, 20, .. 200 name its
// readouts, key n + 1 the template of readout n when it reads no load profile and n + 2 when it
// reads back days of profile. Each readout is paired with its own template: one with neither key,
// one whose template names a place outside the template folder, and a template key without its
// readout are left out and noted in `problems`; one with both keys takes the back-days template.
struct TemplateCatalogue
{
    QList<TemplateMeterType> types;
    QStringList problems;
    // Why the catalogue file as a whole was not taken ("<file>: <reason>": missing, not a regular
    // file, not text, empty, cut short, no meter type in it); empty when it was.
    QString fileError;
};

// The template folder and the catalogue in it.
QString templateFolder();
QString templateCataloguePath();

TemplateCatalogue parseTemplateCatalogue(const platform::IniFile &ini);
// A catalogue that is missing, unreadable or cut short (its last line without a line end) lists no
// types and says why in `fileError`.
TemplateCatalogue readTemplateCatalogue(const QString &path);

// The source text of a template file's bytes: each line (ended by CR, LF or CR LF) trimmed of
// blanks and control characters at both ends; a line of two or more characters dropped when it
// begins with "--" and otherwise kept with CR LF after it; a shorter line kept as it is, without a
// line end.
QByteArray templateSource(const QByteArray &fileBytes);

// Reads a template file of the catalogue (its name as the catalogue gives it) from the folder and
// returns its source text, or nothing with the reason in `error`, naming the file: not a regular
// file, not Windows-1250 text, empty (or comments only), or cut short (its last line without a
// line end and no "#END_OF_SCRIPT").
std::optional<QByteArray> readTemplate(const QString &folder, const QString &fileName, QString *error);

} // namespace kxcfg
