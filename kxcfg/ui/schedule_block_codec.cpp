// Blocks 05..0C: the eight schedule entries of a ROr-u from firmware 1.04 on, one a block of 1024
// bytes: the entry's switch, its FTP destination, the file it makes, its reading script and the
// meter it reads.
#include "block_codecs.h"

#include "kxcfg/blocks/device_info.h"
#include "form_rules.h"
#include "kxcfg/report/report_values.h"
#include "tfrm_gprs1.h"

#include "platform/win1250.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kxcfg {

namespace {

// Text fields of the block, by their width; the edits keep at least one zero byte at the end.
constexpr int FtpAddressWidth = 200;
constexpr int FtpDirWidth = 100;
constexpr int FtpUserWidth = 64;
constexpr int FtpPassWidth = 64;
constexpr int FileNameWidth = 64;
constexpr int MeterNumberWidth = 12;

// The FTP port of an erased field.
constexpr int ErasedPort = 65535;
constexpr int DefaultFtpPort = 21;

// The report values of entry n start here, eleven a entry; its template name is at 431 + n.
int reportBase(int n) { return 344 + 11 * (n - 1); }

} // namespace

bool FormBlockCodecs::hasSchedule() const { return m_device.IsKXms && m_device.Firmware >= 104; }

const ScheduleEntryControls &FormBlockCodecs::entry(int n) const
{
    return m_form.ScheduleEntries[static_cast<std::size_t>(n - 1)];
}

TKXMSScript &FormBlockCodecs::script(int n) { return m_form.Scripts[static_cast<std::size_t>(n - 1)]; }

void FormBlockCodecs::DecodeBlockSch(int ktory, const QByteArray &data)
{
    BlockReader r(data);
    if (ktory < 5 || ktory > 12 || !hasSchedule() || !r.holds(ScheduleBlockSize))
        return;
    const int n = ktory - 4;
    const ScheduleEntryControls &e = entry(n);
    m_rules.setChecked(e.cbActive, r.byte() == 0);
    e.edFTPAddress->setText(r.text(FtpAddressWidth, true));
    const int port = r.word();
    e.edFTPPort->setText(QString::number(port == ErasedPort ? DefaultFtpPort : port));
    e.edFTPDir->setText(r.text(FtpDirWidth, true));
    e.edFTPUser->setText(r.text(FtpUserWidth, true));
    e.edFTPPass->setText(r.text(FtpPassWidth, true));
    e.edFileName->setText(r.text(FileNameWidth, true));
    m_rules.setChecked(e.cbAddDT, r.byte() != 0);
    m_rules.setChecked(e.cbCompress, r.byte() != 0);
    const QByteArray field = r.bytes(ScriptFieldSize);
    script(n).templatefromdevice = field;
    DecodeScript(n, field);
    if (r.byte() == 1)
        e.rbCLO->setChecked(true);
    else
        e.rb485->setChecked(true);
    e.edNrLicznika->setText(r.text(MeterNumberWidth, true));
    // Long texts are shown from their beginning.
    for (QLineEdit *edit : {e.edFTPAddress, e.edFTPDir, e.edFTPUser, e.edFTPPass, e.edFileName})
        edit->setCursorPosition(0);
}

void FormBlockCodecs::DecodeScript(int id, const QByteArray &sc)
{
    if (id >= 1 && id <= 8)
        script(id).templatereaded = decodeScript(sc);
}

CompiledScript FormBlockCodecs::compileEntry(int n) const
{
    const TKXMSScript &s = m_form.Scripts[static_cast<std::size_t>(n - 1)];
    if (s.templateoriginal.isEmpty())
        return {};
    const ScheduleEntryControls &e = entry(n);
    ScriptContext context;
    context.meterNumber = platform::toWin1250(e.edNrLicznika->text());
    const QComboBox *speeds = e.rb485->isChecked() ? m_form.cbSpeedNr2 : m_form.cbSpeedNr1;
    context.speedDigit = speedDigit(speeds->currentText());
    context.dni = s.dni;
    return compileScript(s.templateoriginal, context);
}

void FormBlockCodecs::EncodeScript(int ktory)
{
    if (ktory >= 1 && ktory <= 8)
        script(ktory).templatecoded = compileEntry(ktory).code;
}

QByteArray FormBlockCodecs::EncodeBlockSch(int idb)
{
    return idb >= 1 && idb <= 8 ? encode(idb + 4, m_params, nullptr) : QByteArray();
}

QByteArray FormBlockCodecs::encodeSchedule(int n, ReportValues &params, QList<FieldProblem> *problems)
{
    const ScheduleEntryControls &e = entry(n);
    const int base = reportBase(n);
    FormBlockWriter w(problems);
    bool complete = true;
    const auto textField = [&w](const QLineEdit *edit, int width) {
        w.text(edit->text(), width - 1);
        w.zeros(1);
    };
    const auto yesNo = [this](const QCheckBox *box) { return text(box->isChecked() ? 229 : 230); };

    const bool active = e.cbActive->isChecked();
    w.byte(active ? 0 : 1);
    params.set(base, text(active ? 227 : 228));
    textField(e.edFTPAddress, FtpAddressWidth);
    params.set(base + 6, e.edFTPAddress->text().trimmed());
    w.number(e.edFTPPort, 2);
    params.set(base + 7, e.edFTPPort->text().trimmed());
    textField(e.edFTPDir, FtpDirWidth);
    params.set(base + 8, e.edFTPDir->text().trimmed());
    textField(e.edFTPUser, FtpUserWidth);
    params.set(base + 9, e.edFTPUser->text().trimmed());
    textField(e.edFTPPass, FtpPassWidth);
    params.set(base + 10, e.edFTPPass->text().trimmed());
    textField(e.edFileName, FileNameWidth);
    params.set(base + 3, e.edFileName->text().trimmed());
    w.byte(e.cbAddDT->isChecked() ? 1 : 0);
    params.set(base + 4, yesNo(e.cbAddDT));
    w.byte(e.cbCompress->isChecked() ? 1 : 0);
    params.set(base + 5, yesNo(e.cbCompress));

    // The script: the chosen template compiled, or else the script the module was read with.
    TKXMSScript &s = script(n);
    const CompiledScript compiled = compileEntry(n);
    s.templatecoded = compiled.code;
    QByteArray field;
    if (!compiled.ok()) {
        w.problem(e.edTemplate, compiled.error);
        complete = false;
    } else if (!compiled.code.isEmpty()) {
        if (compiled.code.size() > ScriptFieldSize) {
            w.problem(e.edTemplate, QStringLiteral("skrypt ma %1 bajtów, a mieści się %2").arg(compiled.code.size()).arg(ScriptFieldSize));
            complete = false;
        }
        field = compiled.code.left(ScriptFieldSize);
    } else if (s.templatefromdevice.size() == ScriptFieldSize) {
        field = s.templatefromdevice;
    } else {
        w.problem(e.tsS, QStringLiteral("skrypt odczytu nie został odczytany z modułu ani wybrany"));
        complete = false;
    }
    w.raw(field.leftJustified(ScriptFieldSize, '\0'));
    const QString templateName = e.edTemplate->text().trimmed();
    params.set(431 + n, templateName.isEmpty() || s.dni < 0
                            ? templateName
                            : templateName + QLatin1Char(' ') + QString::number(s.dni) + QLatin1Char(' ') + text(231));

    const bool rs485 = e.rb485->isChecked();
    w.byte(rs485 ? 0 : 1);
    params.set(base + 2, rs485 ? QStringLiteral("RS485") : QStringLiteral("CLO"));
    textField(e.edNrLicznika, MeterNumberWidth);
    params.set(base + 1, e.edNrLicznika->text().trimmed());
    w.zeros(2);
    return complete ? w.bytes() : QByteArray();
}

} // namespace kxcfg
