#pragma once

#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace kxcfg {

struct DeviceInfo;
class FieldRules;
class FormBlockCodecs;
class TfrmGPRS1;

// What "Programuj" does before the first frame leaves: the entry rules run once more on the
// fields that are written, the TCP ports of the interfaces and of the configuration must differ,
// every value that will be written must fit its field (the first that does not is named and
// nothing is written), and the technician gives the device number for the report when the
// module does not tell it.
class WriteStart
{
public:
    WriteStart(TfrmGPRS1 &form, FieldRules &fields, FormBlockCodecs &codecs, const DeviceInfo &device);

    // True when the configuration shown may be written; otherwise the technician has been told
    // why and the control to correct has the focus.
    bool prepare();
    // The device number the technician gave for the report (digits, anything else a blank);
    // nothing when the module's own serial number serves.
    const std::optional<QString> &reportNumber() const { return m_reportNumber; }
    // The link with the module went while the technician was asked for the device number: no
    // write starts on it. Says so, and logs what was answered.
    void linkLost();
    // The edits whose entry rules run once more before the write, and whose largest value is held
    // against the module's range first.
    QList<QLineEdit *> ruledEdits() const;

private:
    // No number is above the written module's range: the widest of its kind, which a configuration
    // file may hold, is past it on older firmware, and the entry rule would put it in range unsaid.
    bool numbersWithinTheModule();
    void forceFieldRules();
    bool portsDiffer();
    bool valuesFit();
    void askReportNumber();
    // The field as a refusal names it: its caption, with its group and page where another field
    // the write takes has that caption too.
    QString named(const QWidget *control) const;
    // What the technician chooses for a hidden field to show ("zaznacz „Włączony (RS-485)”"), with
    // the control to turn to first; empty when it shows.
    QString howToShow(const QWidget *control, QWidget **first) const;
    // Says why the write does not start, and turns the form to the control to correct: its page in
    // front and the focus on it, or on the choice that shows it when it is hidden.
    void refuse(QWidget *control, const QString &message);

    TfrmGPRS1 &m_form;
    FieldRules &m_fields;
    FormBlockCodecs &m_codecs;
    const DeviceInfo &m_device;
    std::optional<QString> m_reportNumber;
    bool m_numberGiven = false; // the box asking for it was answered with "OK"
};

} // namespace kxcfg
