/*
 * Shows a modal choice of firmware and passes it on as a number through the callback given at
 * construction. The build decides both the options offered and whether the button acts, since a
 * click does nothing outside XJ.
 */
#include "firmware_dialog.h"

#include "edits.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmFW::TfrmFW(gsm::Build build, std::function<void(int)> chosen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_build(build),
      m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("TfrmFW"));
    setWindowTitle(QStringLiteral("Wybierz wersję modułu"));
    setModal(true);
    const bool xj = build == gsm::Build::XJ;
    rgFW = new RadioGroup(QStringLiteral("Moduł z oprogramowaniem:"),
                          xj ? QStringList{QStringLiteral("01.02"), QStringLiteral("01.03")} : QStringList{QStringLiteral("12.00")},
                          this);
    rgFW->setObjectName(QStringLiteral("rgFW"));
    rgFW->setItemIndex(xj ? 1 : 0);
    btnNext = new QPushButton(QStringLiteral("Dalej"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    connect(btnNext, &QPushButton::clicked, this, &TfrmFW::btnNextClick);

    auto *v = new QVBoxLayout(this);
    v->addWidget(rgFW);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnNext);
    row->addStretch();
    v->addLayout(row);
    setMinimumWidth(260);
}

void TfrmFW::btnNextClick()
{
    if (m_build != gsm::Build::XJ)
        return;
    // Index 0, "01.02", gives 102 and any other index 103. The callback runs before accept, so the
    // dialog is still open meanwhile.
    if (m_chosen)
        m_chosen(rgFW->itemIndex() == 0 ? 102 : 103);
    accept();
}

void TfrmFW::reject() {}

void TfrmFW::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // move takes the top-left corner, hence the subtraction: a centre of (960, 540) and a 260 by
    // 100 dialog give (831, 491).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
