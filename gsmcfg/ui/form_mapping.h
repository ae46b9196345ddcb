#pragma once

#include "gsmcfg/protocol/gsm_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace gsm {

class GsmParameterPages;
struct FormField;

// The two conversions between the module's records and the parameter pages.
class GsmFormMapping
{
public:
    GsmFormMapping(Build build, GsmParameterPages &pages) : m_build(build), m_pages(pages) {}
    // The caption of the messages.
    void setTitle(const QString &title) { m_title = title; }

    // Shows the records. The whole configuration is checked first: a stored value its control
    // cannot show (a time of 24:00 or later, an offset from UTC outside -12..+13 hours or 0..45
    // minutes) shows the control's preset instead, every other field is shown, and the result
    // is false with a text that names those fields.
    bool ConfigToForm(const GsmRecords &records, int fwVersion, QString *error);
    // The fields whose stored values the form cannot show, as "label (value)".
    QStringList unshowableFields(const GsmRecords &records) const;
    // The fields whose stored values lie outside their control's range (a number outside its
    // spin edit's limits, an index beyond its list, a switch neither 0 nor 1, flags the boxes do
    // not have): shown, they would be changed, and collected again they would differ from what
    // was stored. As "label (value, allowed range)".
    QStringList outOfRangeFields(const GsmRecords &records, int fwVersion) const;
    // Both of the above: what keeps a configuration file from being loaded.
    QStringList fieldsNotKept(const GsmRecords &records, int fwVersion) const
    {
        return unshowableFields(records) + outOfRangeFields(records, fwVersion);
    }

    // Collects the form into the records and appends the write steps to states in the order the
    // protocol gives (configWriteSteps), each before its record is filled. False, after an error message,
    // when the phone book or the address book holds a duplicate or an address row holds a text that is no
    // address; the records and steps up to there are kept.
    bool FormToConfig(GsmRecords &records, int fwVersion, QList<TMachineState> &states);
    // Collects the form into the records without a message: the reason of a refusal goes to why.
    bool collectQuietly(GsmRecords &records, int fwVersion, QString *why);

private:
    // Shows and collects a field by its kind.
    void show(const FormField &field, GsmRecords &records, bool short102);
    void collect(const FormField &field, GsmRecords &records, bool short102);
    // Fills the record of one block from the form; false, after saying why, when it is refused.
    bool collect(quint8 block, GsmRecords &records, int fwVersion);
    bool collectPhonebook(TGSMPhonebook &book);
    bool collectAddressBook(TGSMIPBook &book);
    void fail(const QString &text) const;

    const Build m_build;
    GsmParameterPages &m_pages;
    QString m_title;
    QString *m_refusal = nullptr; // where a refusal goes instead of a message
};

} // namespace gsm
