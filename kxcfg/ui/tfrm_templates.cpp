/*
 * Lets the technician pick a readout template for one schedule entry and hands back its file name,
 * source and number of days back. Each opening rereads the template catalogue and fills the meter
 * list; a choice there fills the readout and file lists, and a choice of readout selects the
 * matching file and shows or hides the days group. The confirming button reads the template file
 * into m_choice before it accepts, and execFor returns that choice to its caller. The rows of the
 * lists double as indexes into m_catalogue, so they have to be filled in its order.
 */
#include "tfrm_templates.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/kx_log.h"
#include "kxcfg/widgets/form_builder.h"

#include "platform/dialogs.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/widget_lists.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kxcfg {

using namespace build;

namespace {

// Fills the days field when the dialog is built and replaces text there that is not a number.
constexpr int DefaultBackDays = 2;

// The last meter type offered: the entry gets no template, and writes back the script it was read
// with.
const QString kNoTemplate = QStringLiteral("(brak wzorca)");

} // namespace

TfrmTemplates::TfrmTemplates(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmTemplates"));
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    MAKE(gbTemplates, group, this, QString());
    auto *g = new QGridLayout(gbTemplates);
    g->setContentsMargins(8, 6, 8, 8);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    MAKE(Label1, label, gbTemplates, QString());
    MAKE(cbMeters, dropDown, gbTemplates);
    MAKE(Label2, label, gbTemplates, QString());
    MAKE(cbReadouts, dropDown, gbTemplates);
    MAKE(Label3, label, gbTemplates, QString());
    MAKE(cbTempFile, dropDown, gbTemplates);
    // Shows the file of the selected readout and is not for choosing: its row follows that of
    // cbReadouts.
    cbTempFile->setEnabled(false);
    for (QComboBox *c : {cbMeters, cbReadouts, cbTempFile})
        c->setMinimumWidth(260);
    g->addWidget(Label1, 0, 0);
    g->addWidget(cbMeters, 0, 1);
    g->addWidget(Label2, 1, 0);
    g->addWidget(cbReadouts, 1, 1);
    g->addWidget(Label3, 2, 0);
    g->addWidget(cbTempFile, 2, 1);

    MAKE(gbBackDays, group, gbTemplates, QString());
    auto *days = new QHBoxLayout(gbBackDays);
    days->setContentsMargins(8, 4, 8, 6);
    MAKE(Label4, label, gbBackDays, QString());
    MAKE(edBackDays, edit, gbBackDays, 3);
    // An empty field passes this validator, so a number is assured only by edBackDaysExit.
    edBackDays->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edBackDays));
    edBackDays->installEventFilter(this);
    days->addWidget(Label4);
    days->addWidget(edBackDays);
    days->addStretch(1);
    g->addWidget(gbBackDays, 3, 0, 1, 2);
    // Keeps the row's height while the group is hidden, so the rows above do not move when it
    // comes and goes.
    g->setRowMinimumHeight(3, gbBackDays->sizeHint().height());
    outer->addWidget(gbTemplates);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    MAKE(btnClose, button, this, QString());
    MAKE(btnAnuluj, button, this, QString());
    buttons->addWidget(btnClose);
    buttons->addWidget(btnAnuluj);
    outer->addLayout(buttons);

    connect(cbMeters, &QComboBox::currentIndexChanged, this, [this] { cbMetersChange(); });
    connect(cbReadouts, &QComboBox::currentIndexChanged, this, [this] { cbReadoutsChange(); });
    connect(cbTempFile, &QComboBox::currentIndexChanged, this, [this] { cbReadoutsChange(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnAnuluj, &QPushButton::clicked, this, [this] { btnAnulujClick(); });

    // The captions have to be set before the size is fixed, since the size hint depends on them.
    FormCreate();
    // A fixed dialog, as large as its contents with the back-days group shown.
    setFixedSize(sizeHint());
    // Hidden only after the size is taken, because a layout leaves hidden widgets out of its hint.
    gbBackDays->hide();
}

void TfrmTemplates::FormCreate()
{
    // Whose window and what for, as every box of the program says it ("KXCFG – Wzorce odczytów").
    setWindowTitle(platform::dialogWindowTitle(GetText(210)));
    gbTemplates->setTitle(GetText(211));
    Label1->setText(GetText(212));
    Label2->setText(GetText(213));
    Label3->setText(GetText(214));
    gbBackDays->setTitle(GetText(215));
    Label4->setText(GetText(216));
    btnClose->setText(GetText(217));
    btnAnuluj->setText(GetText(218));
    edBackDays->setText(QString::number(DefaultBackDays));
}

// An empty result means the picker was cancelled, and the entry is to stay as it was. Choosing no
// template is an accepted result, so it comes back as a value.
std::optional<TemplateChoice> TfrmTemplates::execFor(int entry, const TemplateChoice &held)
{
    sndx = entry;
    FormShow(held);
    platform::placeOverOwner(this);
    if (platform::execInTurn(*this) != QDialog::Accepted)
        return std::nullopt;
    return m_choice;
}

void TfrmTemplates::FormShow(const TemplateChoice &held)
{
    gbBackDays->hide();
    m_catalogue = readTemplateCatalogue(templateCataloguePath());
    // What the catalogue lists that cannot be offered goes to the daily log; a catalogue that cannot
    // be read at all is said in a box, whose words are its line.
    const QString refused =
        m_catalogue.fileError.isEmpty()
            ? QString()
            : QStringLiteral("Nie można wczytać katalogu wzorców odczytu.\n") + m_catalogue.fileError;
    for (const QString &problem : m_catalogue.problems) {
        // The file error may stand among the problems too; it is skipped here because it is logged
        // below with the box's words.
        if (problem != m_catalogue.fileError)
            writeKxLog(QStringLiteral("scp.cfg"), problem);
    }
    if (!refused.isEmpty()) {
        writeKxLog(QStringLiteral("scp.cfg"), QString(refused).replace(u'\n', u' '));
        platform::dialogs().message(refused, platform::MsgKind::Error);
    }
    // Clearing and filling would otherwise run the change handlers on half-filled lists. With the
    // signals blocked, the handlers are called by hand below.
    const QSignalBlocker b1(cbMeters), b2(cbReadouts), b3(cbTempFile);
    cbMeters->clear();
    cbReadouts->clear();
    cbTempFile->clear();
    for (const TemplateMeterType &type : m_catalogue.types)
        cbMeters->addItem(type.name);
    cbMeters->addItem(kNoTemplate);
    // The lists show what Return would take at once: the template the entry holds, where the
    // catalogue lists it, else the first readout of the first meter type.
    qsizetype type = m_catalogue.types.isEmpty() ? -1 : 0;
    qsizetype readout = 0;
    for (qsizetype t = 0; !held.cleared && t < m_catalogue.types.size(); ++t) {
        const QList<TemplateReadout> &readouts = m_catalogue.types[t].readouts;
        for (qsizetype r = 0; r < readouts.size(); ++r) {
            if (readouts[r].fileName == held.templateName) {
                type = t;
                readout = r;
                // Leaves only the inner loop, so if several meter types list the same file, the
                // last of them is selected.
                break;
            }
        }
    }
    if (type < 0) {
        cbMeters->setCurrentIndex(cbMeters->count() - 1);
        return;
    }
    cbMeters->setCurrentIndex(static_cast<int>(type));
    cbMetersChange();
    // True for a type without readouts: readout is 0 and so is the count.
    if (readout >= cbReadouts->count())
        return;
    cbReadouts->setCurrentIndex(static_cast<int>(readout));
    cbReadoutsChange();
    // The dialog is not on screen yet, so isVisible() would be false here; isHidden() tells
    // whether the readout just selected takes days.
    if (!held.cleared && held.dni >= 0 && !gbBackDays->isHidden())
        edBackDays->setText(QString::number(held.dni));
}

// Null for the no-template row, which follows the types: with 3 types, rows 0 to 2 give a type and
// row 3 gives null. The pointer leads into m_catalogue and must not be kept past the next
// FormShow.
const TemplateMeterType *TfrmTemplates::selectedType() const
{
    const int i = cbMeters->currentIndex();
    return i >= 0 && i < m_catalogue.types.size() ? &m_catalogue.types[i] : nullptr;
}

void TfrmTemplates::cbMetersChange()
{
    const TemplateMeterType *type = selectedType();
    // Filling an empty combo box makes its first row current, which would call cbReadoutsChange
    // before the lists are complete.
    const QSignalBlocker b1(cbReadouts), b2(cbTempFile);
    cbReadouts->clear();
    cbTempFile->clear();
    gbBackDays->hide();
    if (!type)
        return; // "(brak wzorca)": no readout, no template
    for (const TemplateReadout &r : type->readouts) {
        cbReadouts->addItem(r.name);
        cbTempFile->addItem(r.fileName);
    }
    // The type's first readout, with its template, in sight at once.
    cbReadouts->setCurrentIndex(cbReadouts->count() > 0 ? 0 : -1);
    cbTempFile->setCurrentIndex(-1);
    // Needed because the blocked signals did not call it; it selects the file and settles whether
    // the days group shows.
    cbReadoutsChange();
}

void TfrmTemplates::cbReadoutsChange()
{
    const TemplateMeterType *type = selectedType();
    const int i = cbReadouts->currentIndex();
    if (!type || i < 0 || i >= type->readouts.size())
        return;
    gbBackDays->setVisible(type->readouts[i].backDays);
    const QSignalBlocker block(cbTempFile);
    // Both lists were filled from the same readouts, so one index names the readout and its file.
    cbTempFile->setCurrentIndex(i);
}

void TfrmTemplates::edBackDaysExit()
{
    bool ok = false;
    const int days = edBackDays->text().toInt(&ok);
    // An empty field becomes 2, "007" becomes 7, and 0 stays as a valid number.
    edBackDays->setText(QString::number(ok && days >= 0 ? days : DefaultBackDays));
}

void TfrmTemplates::btnCloseClick()
{
    // Return can press the button while the field keeps the focus, so the text is put right here
    // without waiting for a FocusOut.
    edBackDaysExit();
    const TemplateMeterType *type = selectedType();
    const int i = cbReadouts->currentIndex();
    if (!type || i < 0 || i >= type->readouts.size()) {
        // Reached by the no-template row and by a type without readouts; the fresh value drops
        // whatever an earlier opening left in m_choice.
        m_choice = TemplateChoice();
        accept();
        return;
    }
    const QString name = cbTempFile->currentText();
    QString error;
    const std::optional<QByteArray> source = readTemplate(templateFolder(), name, &error);
    if (!source) {
        const QString refused = QStringLiteral("Nie można wczytać wzorca odczytu.\n") + error;
        writeKxLog(QStringLiteral("Template"), QString(refused).replace(u'\n', u' '));
        platform::dialogs().message(refused, platform::MsgKind::Error);
        // The dialog stays open with m_choice untouched, so another template can be picked or the
        // picker cancelled.
        return;
    }
    m_choice.cleared = false;
    m_choice.templateName = name;
    // -1 marks a template that takes no days back; FormShow restores only numbers from 0 up.
    m_choice.dni = gbBackDays->isHidden() ? -1 : edBackDays->text().toInt();
    m_choice.source = *source;
    accept();
}

void TfrmTemplates::btnAnulujClick()
{
    reject();
}

bool TfrmTemplates::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it still goes on to the field, which needs it for its own focus
    // handling.
    if (watched == edBackDays && event->type() == QEvent::FocusOut)
        edBackDaysExit();
    return QDialog::eventFilter(watched, event);
}

} // namespace kxcfg
