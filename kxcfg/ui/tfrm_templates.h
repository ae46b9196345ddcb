#pragma once

#include "kxcfg/blocks/template_catalogue.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kxcfg {

// What the technician took in the picker for a schedule entry.
struct TemplateChoice
{
    // "(brak wzorca)" or nothing selected: the entry's template is cleared.
    bool cleared = true;
    QString templateName; // the template file, as the catalogue names it
    int dni = -1;         // days of profile to read back; -1 for a template without
    QByteArray source;    // the template's source text, comment lines removed
};

// The template picker "Wzorce odczytów": a meter type, a readout of that type and, for a readout
// that reads back load profile, the number of days; or "(brak wzorca)", which clears the entry's
// template. Made once and shown for one entry at a time; it keeps the number of days between
// showings.
class TfrmTemplates : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTemplates(QWidget *parent = nullptr);

    // The entry (1..8) the dialog works for.
    int sndx = 0;

    // Shows the dialog modally for the entry, which holds this template (cleared: none); the choice
    // when it was confirmed.
    std::optional<TemplateChoice> execFor(int entry, const TemplateChoice &held = {});

    // ----- the steps of a showing (execFor runs FormShow and the dialog; tests run them alone)
    // Fills the meter types from the catalogue, with "(brak wzorca)" last, and shows at once what
    // confirming would take: the template the entry holds where the catalogue lists it (its type,
    // its readout and, for one that reads back profile, its days), else the first readout of the
    // first type; "(brak wzorca)" when the catalogue lists no type.
    void FormShow(const TemplateChoice &held = {});
    // Fills the readouts and template files of the type chosen and shows its first readout.
    void cbMetersChange();
    void cbReadoutsChange();
    // The number of days becomes the decimal text of its value, or "2".
    void edBackDaysExit();
    // Takes the choice and closes; a template that cannot be read is said and the dialog stays.
    void btnCloseClick();
    void btnAnulujClick();

    // The choice of the last confirmation.
    const TemplateChoice &choice() const { return m_choice; }
    const TemplateCatalogue &catalogue() const { return m_catalogue; }

    QGroupBox *gbTemplates = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbMeters = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbReadouts = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cbTempFile = nullptr;
    QGroupBox *gbBackDays = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *edBackDays = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnAnuluj = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    const TemplateMeterType *selectedType() const;

    TemplateCatalogue m_catalogue;
    TemplateChoice m_choice;
};

} // namespace kxcfg
