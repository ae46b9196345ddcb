#include "programming_report.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/text_table.h"
#include "pdf_unicode_maps.h"
#include "report_values.h"
#include "schedule_report.h"

#include "platform/base_folder.h"
#include "platform/delphi_format.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"
#include "platform/time_source.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <sys/stat.h>

namespace kxcfg {

namespace {

// ---------------------------------------------------------------------------------------------
// What each template shows

// Builds the lines of a layout from text numbers and report value numbers.
class LayoutBuilder
{
public:
    explicit LayoutBuilder(const ReportValues &params) : m_params(params) {}

    void title(int text) { add(ReportLine::Kind::Title, value(text), {}); }
    void heading(const QString &text) { add(ReportLine::Kind::Heading, text, {}); }
    void heading(int text) { heading(value(text)); }
    // A label (a text number) and one report value, or several joined by " / ".
    void row(int label, std::initializer_list<int> values) { row(labelText(value(label)), values); }
    void row(const QString &label, std::initializer_list<int> values)
    {
        QStringList parts;
        for (const int v : values)
            parts << value(v);
        add(ReportLine::Kind::Row, labelText(label), parts.join(QStringLiteral(" / ")));
    }

    QList<ReportLine> lines;

private:
    QString value(int number) const
    {
        return ReportGetValue(QString::number(number), m_params).value_or(QString());
    }
    static QString labelText(QString label)
    {
        label = label.trimmed();
        if (!label.isEmpty() && !label.endsWith(QLatin1Char(':')))
            label += QLatin1Char(':');
        return label;
    }
    void add(ReportLine::Kind kind, const QString &label, const QString &value)
    {
        lines.append({kind, label, value});
    }

    const ReportValues &m_params;
};

enum class Template { KXms, KXms104, KXx };

void buildLayout(LayoutBuilder &b, Template t)
{
    const bool roru = t != Template::KXx;
    b.title(150);
    b.row(151, {300});
    b.row(152, {301});
    b.row(111, {302});
    b.row(153, {303});
    b.row(154, {318});
    if (t != Template::KXms)
        b.row(184, {337});

    b.heading(155);
    b.row(22, {304});
    b.row(156, {305});
    b.row(157, {306});
    b.row(158, {307});
    b.row(159, {308});
    b.heading(160);
    b.row(161, {309});
    b.row(162, {310});
    b.heading(39);
    b.row(41, {311});
    b.row(43, {312});
    b.row(44, {313});
    b.row(45, {314});
    b.row(46, {315});
    b.heading(47);
    b.row(48, {316});
    b.row(49, {317});

    b.heading(164);
    b.row(163, {319});
    b.row(53, {320});
    b.row(54, {321});
    b.row(55, {322});
    b.row(165, {323});
    if (roru) {
        b.heading(166);
        b.row(59, {324});
        b.row(60, {325});
        b.row(63, {326});
    } else {
        b.row(177, {336});
    }

    b.heading(167);
    if (roru) {
        b.row(QStringLiteral("CLO"), {327});
        b.row(QStringLiteral("RS-485"), {328});
    } else {
        b.row(180, {328});
    }
    b.row(168, {329});
    b.row(169, {330});
    b.row(170, {331});

    b.heading(89);
    b.row(171, {332});
    b.row(33, {333});
    if (t == Template::KXms104) {
        b.row(236, {334, 338});
        b.row(237, {335, 339});
        b.heading(233);
        b.row(235, {440});
        b.row(238, {441});
    } else {
        b.row(172, {334});
        b.row(173, {335});
    }
    if (t != Template::KXms104)
        return;

    b.heading(185);
    b.row(187, {340});
    b.row(188, {341});
    b.row(35, {342});
    b.row(196, {343});
    for (int n = 1; n <= schedule_report::EntryCount; ++n) {
        using namespace schedule_report;
        b.heading(GetText(226) + QLatin1Char(' ') + QString::number(n));
        b.row(198, {index(n, Active)});
        b.row(199, {index(n, MeterNumber)});
        b.row(200, {index(n, Port)});
        b.row(201, {templateIndex(n)});
        b.row(202, {index(n, FileName)});
        b.row(203, {index(n, AddDateTime)});
        b.row(204, {index(n, Compress)});
        for (int i = 0; i < 5; ++i)
            b.row(221 + i, {index(n, static_cast<Value>(FtpAddress + i))});
    }
}

// ---------------------------------------------------------------------------------------------
// Pages

// The page is laid out in points (1/72 inch) on A4, whatever the device.
const QSizeF PageSize = QPageSize(QPageSize::A4).size(QPageSize::Point);
constexpr qreal Margin = 50;
constexpr qreal LabelShare = 0.42;
constexpr qreal FooterHeight = 20;

QFont reportFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Each letter its own glyph: the font's ligatures ("fi" as one glyph) would read, searched or
    // copied from the PDF, as the ligature's own character, not as the letters.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont fontOf(ReportLine::Kind kind)
{
    switch (kind) {
    case ReportLine::Kind::Title: return reportFont(16, true);
    case ReportLine::Kind::Heading: return reportFont(11, true);
    case ReportLine::Kind::Row: break;
    }
    return reportFont(9, false);
}

// A text as the report prints it: its lines, in its font, in a column width points wide.
struct TextBlock
{
    QFont font;
    qreal width = 0;
    QStringList lines;

    qreal height() const
    {
        return QFontMetricsF(font).lineSpacing() * static_cast<qreal>(qMax<qsizetype>(1, lines.size()));
    }
};

TextBlock textBlock(const QFont &font, qreal width, const QString &text)
{
    return {font, width, reportTextLines(font, width, text)};
}

qreal contentWidth()
{
    return PageSize.width() - 2 * Margin;
}
qreal labelLeft()
{
    return Margin;
}
qreal labelWidth()
{
    return contentWidth() * LabelShare - 8;
}
qreal valueLeft()
{
    return Margin + contentWidth() * LabelShare;
}
qreal valueWidth()
{
    return PageSize.width() - Margin - valueLeft();
}

// The texts of a line of the report: the title and a heading across the page, a row's label and
// value in their columns.
struct LineBlocks
{
    TextBlock label;
    TextBlock value;
};

LineBlocks blocksOf(const ReportLine &line)
{
    const QFont font = fontOf(line.kind);
    if (line.kind != ReportLine::Kind::Row)
        return {textBlock(font, contentWidth(), line.label), {}};
    return {textBlock(font, labelWidth(), line.label), textBlock(font, valueWidth(), line.value)};
}

struct Placed
{
    const ReportLine *line;
    LineBlocks blocks;
    qreal top;
    qreal height;
};

qreal spaceBefore(const ReportLine &line)
{
    return line.kind == ReportLine::Kind::Heading ? 10 : 0;
}

qreal heightOf(const ReportLine &line, const LineBlocks &blocks)
{
    switch (line.kind) {
    case ReportLine::Kind::Title: return blocks.label.height() + 12;
    case ReportLine::Kind::Heading: return blocks.label.height() + 5;
    case ReportLine::Kind::Row: break;
    }
    return qMax(blocks.label.height(), blocks.value.height()) + 3;
}

// The lines of each page, with their places. A heading begins a new page when its group (it and
// the rows up to the next heading) does not fit on what is left of the page but fits on a page
// of its own; a row that does not fit goes to the next page.
QList<QList<Placed>> paginate(const ReportLayout &layout)
{
    const qsizetype count = layout.lines.size();
    QList<LineBlocks> blocks(count);
    QList<qreal> heights(count);
    for (qsizetype i = 0; i < count; ++i) {
        blocks[i] = blocksOf(layout.lines[i]);
        heights[i] = heightOf(layout.lines[i], blocks[i]);
    }
    const qreal bottom = PageSize.height() - Margin - FooterHeight;
    const qreal pageRoom = bottom - Margin;

    QList<QList<Placed>> pages(1);
    qreal y = Margin;
    for (qsizetype i = 0; i < count; ++i) {
        const ReportLine &line = layout.lines[i];
        qreal before = spaceBefore(line);
        qreal needed = heights[i];
        if (line.kind == ReportLine::Kind::Heading) {
            qreal group = heights[i];
            for (qsizetype j = i + 1; j < count && layout.lines[j].kind == ReportLine::Kind::Row; ++j)
                group += heights[j];
            needed = group <= pageRoom ? group : heights[i] + (i + 1 < count ? heights[i + 1] : 0);
        }
        if (y + before + needed > bottom && !pages.last().isEmpty()) {
            pages.append(QList<Placed>());
            y = Margin;
            before = 0;
        }
        y += before;
        pages.last().append({&line, blocks[i], y, heights[i]});
        y += heights[i];
    }
    return pages;
}

// A text's lines, one below the other from top, each as it was broken: the painter breaks none.
void paintBlock(QPainter &p, const TextBlock &block, qreal left, qreal top, Qt::Alignment align)
{
    p.setFont(block.font);
    const qreal step = QFontMetricsF(block.font).lineSpacing();
    for (const QString &text : block.lines) {
        p.drawText(QRectF(left, top, block.width, step), int(align | Qt::AlignTop) | int(Qt::TextDontClip),
                   text);
        top += step;
    }
}

void paintPage(QPainter &p, const QList<Placed> &page, int number, int count)
{
    for (const Placed &placed : page) {
        const ReportLine &line = *placed.line;
        switch (line.kind) {
        case ReportLine::Kind::Title:
            paintBlock(p, placed.blocks.label, Margin, placed.top, Qt::AlignHCenter);
            break;
        case ReportLine::Kind::Heading: {
            paintBlock(p, placed.blocks.label, Margin, placed.top, Qt::AlignLeft);
            const qreal rule = placed.top + placed.height - 2;
            p.setPen(QPen(Qt::gray, 0.5));
            p.drawLine(QPointF(Margin, rule), QPointF(PageSize.width() - Margin, rule));
            p.setPen(Qt::black);
            break;
        }
        case ReportLine::Kind::Row:
            paintBlock(p, placed.blocks.label, labelLeft(), placed.top, Qt::AlignLeft);
            paintBlock(p, placed.blocks.value, valueLeft(), placed.top, Qt::AlignLeft);
            break;
        }
    }
    p.setFont(reportFont(8, false));
    p.drawText(QRectF(Margin, PageSize.height() - Margin, contentWidth(), FooterHeight),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(number).arg(count));
}

// Logical coordinates in points over the whole page, whatever the device's resolution.
void usePoints(QPainter &p, const QRect &device)
{
    p.setWindow(QRect(QPoint(0, 0), PageSize.toSize()));
    p.setViewport(device);
    p.setPen(Qt::black);
}

QByteArray xmpMetadata(const QString &title)
{
    const auto escaped = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    return QByteArray(
               "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
               " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
           escaped(title) +
           "</rdf:li></rdf:Alt></dc:title>\n"
           "<dc:creator><rdf:Seq><rdf:li>Mervane</rdf:li></rdf:Seq></dc:creator>\n"
           "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           escaped(QStringLiteral("ZO Zeduzizododo - KOnfiguracja urządzenia")) +
           "</rdf:li></rdf:Alt></dc:description>\n"
           "<xmp:CreatorTool>ZO Zeduzizododo</xmp:CreatorTool>\n"
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString reportTemplateName(const DeviceInfo &device)
{
    if (device.IsKXms)
        return device.Firmware < 104 ? QStringLiteral("KXms.fr3") : QStringLiteral("KXms104.fr3");
    return QStringLiteral("KXx.fr3");
}

bool isSecretReportValue(int index)
{
    if (index == 305 || index == 308 || index == 333)
        return true;
    // The FTP password of each schedule entry.
    using namespace schedule_report;
    return index >= schedule_report::index(1, FtpPass) &&
           index <= schedule_report::index(EntryCount, FtpPass) &&
           (index - schedule_report::index(1, FtpPass)) % ValuesPerEntry == 0;
}

QString maskedSecret(const QString &value)
{
    // The same mark whatever the length: the report does not tell how long a secret is.
    return value.isEmpty() ? QString() : QStringLiteral("********");
}

std::optional<QString> ReportGetValue(const QString &varName, const ReportValues &params)
{
    bool ok = false;
    const int n = varName.toInt(&ok);
    if (!ok || varName.isEmpty() || !varName.front().isDigit())
        return std::nullopt;
    if (n >= 1 && n <= 299)
        return GetText(n);
    if (n >= ReportValues::First && n <= ReportValues::Last)
        return isSecretReportValue(n) ? maskedSecret(params[n]) : params[n];
    return std::nullopt;
}

ReportLayout reportLayout(const QString &templateName, const ReportValues &params)
{
    LayoutBuilder b(params);
    if (templateName == QLatin1String("KXms.fr3"))
        buildLayout(b, Template::KXms);
    else if (templateName == QLatin1String("KXms104.fr3"))
        buildLayout(b, Template::KXms104);
    else
        buildLayout(b, Template::KXx);
    return {templateName, b.lines};
}

std::optional<QString> reportFolder(const DeviceInfo &device)
{
    // Tested in this order; the last that applies wins.
    QString name;
    if (device.IsKXms)
        name = QStringLiteral("KXms");
    if (device.IsKX13)
        name = QStringLiteral("KX1KX3");
    if (device.IsKXqm)
        name = QStringLiteral("KXqm");
    if (name.isEmpty())
        return std::nullopt;
    return platform::besideProgram(name);
}

QString reportFileName(const QDateTime &madeAt, const QString &deviceNumber, int copy)
{
    const QString number = copy > 1 ? QStringLiteral("_%1").arg(copy, 2, 10, QLatin1Char('0')) : QString();
    return platform::formatDateTime(QStringLiteral("yyyymmddhhnnss"), madeAt) + QLatin1Char('_') +
           deviceNumber + number + QStringLiteral(".pdf");
}

QStringList reportTextLines(const QFont &font, qreal width, const QString &text)
{
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QString &s) { return metrics.horizontalAdvance(s) <= width; };
    // As much of a word as fits on a line, one character (with its accents) at least.
    const auto fittingPart = [&](const QString &word) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        qsizetype part = graphemes.toNextBoundary();
        for (qsizetype next = graphemes.toNextBoundary(); next > 0 && fits(word.left(next));
             next = graphemes.toNextBoundary())
            part = next;
        return part;
    };
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    // A word and the blanks before it.
    static const QRegularExpression spacedWord(QStringLiteral("([ \\t]*)([^ \\t]+)"));
    QStringList lines;
    for (const QString &paragraph : text.split(lineBreak)) {
        QString line;
        bool first = true; // the paragraph's leading blanks stay, those where a line breaks go
        for (const QRegularExpressionMatch &m : spacedWord.globalMatch(paragraph)) {
            QString word = m.captured(2);
            const QString joined = (line.isEmpty() && !first ? QString() : line + m.captured(1)) + word;
            first = false;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word longer than a line is broken where it must.
            while (!fits(word)) {
                const qsizetype part = fittingPart(word);
                lines << word.left(part);
                word.remove(0, part);
            }
            line = word;
        }
        lines << line;
    }
    return lines;
}

QList<QStringList> reportPrintedTexts(const ReportLayout &layout)
{
    QList<QStringList> texts;
    for (const QList<Placed> &page : paginate(layout)) {
        for (const Placed &placed : page) {
            texts << placed.blocks.label.lines;
            if (placed.line->kind == ReportLine::Kind::Row)
                texts << placed.blocks.value.lines;
        }
    }
    return texts;
}

int reportPageCount(const ReportLayout &layout)
{
    return static_cast<int>(paginate(layout).size());
}

QByteArray renderReportPdf(const ReportLayout &layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(600);
        writer.setTitle(GetText(150));
        writer.setCreator(QStringLiteral("ZO Zeduzizododo"));
        writer.setDocumentXmpMetadata(xmpMetadata(GetText(150)));
        const QList<QList<Placed>> pages = paginate(layout);
        QPainter p(&writer);
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            usePoints(p, QRect(0, 0, writer.width(), writer.height()));
            paintPage(p, pages[i], i + 1, static_cast<int>(pages.size()));
        }
    }
    // Its spaces read as spaces, not as tabs.
    mendSpaceGlyphs(bytes);
    return bytes;
}

QImage renderReportPage(const ReportLayout &layout, int page, int dotsPerInch)
{
    const QSize size = (PageSize * dotsPerInch / 72.0).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QList<QList<Placed>> pages = paginate(layout);
    if (page < 0 || page >= pages.size())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    usePoints(p, image.rect());
    paintPage(p, pages[page], page + 1, static_cast<int>(pages.size()));
    return image;
}

std::optional<QString> makeProgrammingReport(const DeviceInfo &device, const ReportValues &params,
                                             bool wanted, QString *error)
{
    if (error)
        error->clear();
    const std::optional<QString> folder = reportFolder(device);
    if (!folder)
        return std::nullopt;
    // The device's folder is the program's own: made and held open without following a link in its
    // place, and the report written relative to it, so that its name swapped meanwhile leads nowhere.
    const QFileInfo place(*folder);
    platform::FolderFailure failure;
    const platform::Descriptor held =
        platform::openFoldersBelow(place.path(), {place.fileName()}, 0777, &failure);
    if (!wanted)
        return std::nullopt;
    const QDateTime madeAt = platform::now();
    const QString path = QDir(*folder).filePath(reportFileName(madeAt, params[318]));
    if (!held.isOpen()) {
        // A node that is no folder is named as what keeps the report from its place; a link, with
        // where it leads, as left as it is.
        if (error && !failure.refusal.isEmpty() && !S_ISLNK(failure.mode))
            *error = QStringLiteral("%1: %2 nie jest folderem, to jest %3.")
                         .arg(platform::quotedPath(path), platform::quotedPath(*folder),
                              platform::nodeKindText(failure.mode));
        else if (error)
            *error = failure.message();
        return std::nullopt;
    }
    const QByteArray pdf = renderReportPdf(reportLayout(reportTemplateName(device), params));
    // A report never replaces a file: where its name is taken (a report of the same second, or
    // anything put there), the next free copy number is.
    QStringList names;
    for (int copy = 1; copy <= MaxReportCopies; ++copy)
        names << reportFileName(madeAt, params[318], copy);
    const std::optional<QString> name =
        platform::writeNewFileAt(held.fd(), *folder, names, pdf, false, error);
    if (!name)
        return std::nullopt;
    return QDir(*folder).filePath(*name);
}

} // namespace kxcfg
