// Block 04: when the scheduler of a ROr-u (firmware 1.04 and later) is active; and the module's
// date and time (command 0x0B), read after the configuration and set before it is saved.
#include "block_codecs.h"

#include "kxcfg/widgets/check_list_box.h"
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/report_values.h"
#include "kxcfg/blocks/text_table.h"
#include "tfrm_gprs1.h"

#include "platform/delphi_format.h"
#include "platform/time_source.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>

namespace kxcfg {

namespace {

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

constexpr int DayDigits = 31;
constexpr int WeekDays = 7;

} // namespace

void FormBlockCodecs::DecodeBlock04(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    if (!m_device.IsKXms || !r.holds(BlockSize))
        return;
    // Bit i stands for day i + 1 of the month, so 0x4001 ticks days 1 and 15. Bit 31 is not looked
    // at.
    const quint32 month = r.dword();
    for (int i = 0; i < DayDigits; ++i)
        f.clbSchedulerMonthDays->setChecked(i, month & (1u << i));
    const int week = r.byte();
    for (int i = 0; i < WeekDays; ++i)
        f.clbSchedulerWeekDays->setChecked(i, week & (1 << i));
    // The start is held in seconds and reduced to a time of day: 52200 gives 14 hours and 30
    // minutes. Seconds beyond the full minute are not shown.
    const quint32 start = r.dword() % 86400;
    f.edSchedulerStartHour->setText(twoDigits(static_cast<int>(start / 3600)));
    f.edSchedulerStartMinute->setText(twoDigits(static_cast<int>(start % 3600 / 60)));
    // Stored in seconds but shown in whole minutes, so 900 gives 15 and 90 gives 1.
    f.edSchedulerInterval->setText(QString::number(r.dword() / 60));
}

QByteArray FormBlockCodecs::encode04(ReportValues &params, QList<FieldProblem> *problems)
{
    TfrmGPRS1 &f = m_form;
    BlockWriter w(problems);
    quint32 month = 0;
    QStringList days;
    for (int i = 0; i < DayDigits; ++i) {
        if (f.clbSchedulerMonthDays->isChecked(i)) {
            month |= 1u << i;
            days << QString::number(i + 1);
        }
    }
    w.dword(month);
    params.set(340, days.join(QLatin1Char(',')));

    quint32 week = 0;
    QStringList names;
    for (int i = 0; i < WeekDays; ++i) {
        if (f.clbSchedulerWeekDays->isChecked(i)) {
            week |= 1u << i;
            // Texts 189 to 195 name the seven items in list order, so their numbering has to stay
            // in step with the list box and the bits.
            names << text(189 + i);
        }
    }
    w.byte(week);
    params.set(341, names.join(QLatin1Char(',')));

    const std::optional<qint64> hour = editNumber(f.edSchedulerStartHour);
    const std::optional<qint64> minute = editNumber(f.edSchedulerStartMinute);
    if (!minute)
        w.problem(f.edSchedulerStartMinute);
    // Hour and minute share one number, and its flag can point to one field only. It covers the
    // hour, which is why a bad minute is noted separately above and counted as 0.
    w.number(hour.value_or(0) * 3600 + minute.value_or(0) * 60, hour.has_value(), 4, f.edSchedulerStartHour);
    params.set(342, f.edSchedulerStartHour->text() + QLatin1Char(':') + f.edSchedulerStartMinute->text());

    const std::optional<qint64> interval = editNumber(f.edSchedulerInterval);
    // Minutes in the field become seconds in the block, the reverse of DecodeBlock04.
    w.number(interval.value_or(0) * 60, interval.has_value(), 4, f.edSchedulerInterval);
    params.set(343, f.edSchedulerInterval->text());
    // Fills the block to 128 bytes: 4 for the month, 1 for the week, 4 each for start and
    // interval, and 115 here.
    w.zeros(115);
    return w.bytes();
}

void FormBlockCodecs::DecodeDateTime0B(const QByteArray &data)
{
    TfrmGPRS1 &f = m_form;
    BlockReader r(data);
    // With fewer than six bytes nothing is added to the device information, and the switch from
    // Progr to gbCfg at the end does not take place either.
    if (!r.holds(6))
        return;
    // Separate declarations fix the order of the reads; as arguments of one call they could be
    // evaluated in any order. The year has two digits: 7, 3, 24, 9, 5, 0 becomes 07-03-2024
    // 09:05:00.
    const int day = r.byte(), month = r.byte(), year = r.byte();
    const int hour = r.byte(), minute = r.byte(), second = r.byte();
    const QString time = twoDigits(day) + QLatin1Char('-') + twoDigits(month) + QStringLiteral("-20") + twoDigits(year) +
                         QLatin1Char(' ') + twoDigits(hour) + QLatin1Char(':') + twoDigits(minute) + QLatin1Char(':') +
                         twoDigits(second);
    // A line of its own after the device information, which may or may not end with a line
    // break: no empty line between them.
    QTextCursor end(f.memDevInfo->document());
    end.movePosition(QTextCursor::End);
    if (!end.block().text().isEmpty())
        end.insertBlock();
    end.insertText(text(118) + QStringLiteral(": ") + time);
    // The configuration has been read.
    f.gbCfg->setVisible(true);
    f.Progr->setVisible(false);
}

QByteArray FormBlockCodecs::EncodeDateTime0B()
{
    // The clock is read once, so that report value 323 and the bytes sent name the same second.
    const QDateTime now = platform::now();
    m_params.set(323, platform::formatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), now));
    const QDate d = now.date();
    const QTime t = now.time();
    BlockWriter w;
    // The order is the one DecodeDateTime0B reads. The year goes out as its distance from 2000, 24
    // for 2024, held within one byte.
    for (const int v : {d.day(), d.month(), qBound(0, d.year() - 2000, 255), t.hour(), t.minute(), t.second()})
        w.byte(static_cast<quint32>(v));
    return w.bytes();
}

} // namespace kxcfg
