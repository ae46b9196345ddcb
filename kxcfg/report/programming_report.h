#pragma once

// The programming report: after a configuration has been written, a PDF of what was programmed,
// laid out by the device's report template and filled with the numbered texts and the report
// values the block encoders noted.
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kxcfg {

struct DeviceInfo;
class ReportValues;

// The report template of a device: "KXms.fr3" (ROr-u below 1.04), "KXms104.fr3" (ROr-u from
// 1.04) or "KXx.fr3" (every other device).
QString reportTemplateName(const DeviceInfo &device);

// A report variable by its name, a decimal number: 1..299 the text of that number, 300..500 the
// report value of that number; nothing for any other name. Secrets (SIM PIN, APN password,
// remote-configuration password, FTP passwords) are given masked.
std::optional<QString> ReportGetValue(const QString &varName, const ReportValues &params);
// The report values that are secrets.
bool isSecretReportValue(int index);
// How a secret appears in the report.
QString maskedSecret(const QString &value);

// One line of a report: the title, a heading, or a label with its value.
struct ReportLine
{
    enum class Kind { Title, Heading, Row };
    Kind kind = Kind::Row;
    QString label;
    QString value;
};

struct ReportLayout
{
    QString templateName;
    QList<ReportLine> lines;
};

// The lines of the template (see reportTemplateName), their texts and values answered by
// ReportGetValue.
ReportLayout reportLayout(const QString &templateName, const ReportValues &params);

// The folder of the device's reports beside the program ("KXms", "KX1KX3", "KXqm"), or nothing
// for a device of no known kind.
std::optional<QString> reportFolder(const DeviceInfo &device);
// "YYYYMMDDHHNNSS_<device number>.pdf" of the moment the report is made; a further report of the
// same second and device, or one whose name something else holds, is "..._<device number>_02.pdf"
// (copy 2) and so on up to MaxReportCopies: two digits, so that a listing by name shows the copies
// of a second in the order they were made, after the first.
constexpr int MaxReportCopies = 99;
QString reportFileName(const QDateTime &madeAt, const QString &deviceNumber, int copy = 1);

// The lines a text of the report takes in a column `width` points wide in `font`: broken between
// words (at blanks, which go where a line breaks), a word longer than a line where it must, and at
// each line break of the text. Every text of the report is printed so.
QStringList reportTextLines(const QFont &font, qreal width, const QString &text);
// Every text of the report (the title, the headings, each row's label and value) as its lines are
// printed, page after page.
QList<QStringList> reportPrintedTexts(const ReportLayout &layout);

// The report as a PDF document (A4, fonts embedded) and a page of it as a picture (for a look).
QByteArray renderReportPdf(const ReportLayout &layout);
QImage renderReportPage(const ReportLayout &layout, int page, int dotsPerInch);
int reportPageCount(const ReportLayout &layout);

// The report step after a configuration has been written: the device's folder is made (also when
// no report is wanted) and, when `wanted`, the report is written into it, relative to the folder held
// open: anything but a folder in the folder's place is left as it is and named in `error`
// ("„<report>”: „<folder>” nie jest folderem, to jest potok (FIFO)."; a link with where it leads:
// "„<folder>”: to jest dowiązanie symboliczne do „…”, nie folder; pozostawiono go bez zmian.").
// The report never replaces anything: it takes the first free name of reportFileName()'s copies,
// atomically, and a file, a link or any other node at a name stays as it is. Returns the file
// written; on a failure, nothing, with the reason in `error` (empty when nothing was to be made).
std::optional<QString> makeProgrammingReport(const DeviceInfo &device, const ReportValues &params,
                                             bool wanted, QString *error);

} // namespace kxcfg
