/*
 * Asks which firmware layout to use and hands the answer to a callback as a firmware number. The
 * constructor builds the choice and the button, showEvent() fixes the size and sets the X11 window
 * hints before the base class handles the event, and btnNextClick() reports the choice and closes
 * the dialog.
 */
#include "firmware_dialog.h"

#include "edits.h"
#include "platform/dialogs.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/widget_lists.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

TfrmFW::TfrmFW(gsm::Build build, std::function<void(int)> chosen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_build(build),
      m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("TfrmFW"));
    setWindowTitle(platform::dialogWindowTitle(QStringLiteral("Wybierz wersję modułu")));
    setModal(true);
    const bool xj = build == gsm::Build::XJ;
    rgFW = new platform::RadioGroup(QStringLiteral("Moduł z oprogramowaniem:"),
                                    xj ? QStringList{QStringLiteral("01.02"), QStringLiteral("01.03")}
                                       : QStringList{QStringLiteral("12.00")},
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
    // Comes after the layout is filled, since the size hint is worked out from it.
    fixSize();
}

// A dialog of fixed size (nothing to resize or maximise), wide enough for its title.
void TfrmFW::fixSize()
{
    const QSize hint = sizeHint();
    setFixedSize(std::max({260, hint.width(), platform::wholeTitleWidth(this)}), hint.height());
}

// For XJ the first item gives 102 and the second 103. The callback runs before accept(), so the
// dialog is still open while it works. In a KX program the click does nothing.
void TfrmFW::btnNextClick()
{
    if (m_build != gsm::Build::XJ)
        return;
    if (m_chosen)
        m_chosen(rgFW->itemIndex() == 0 ? 102 : 103);
    accept();
}

// QDialog sends both Escape and a close request here, so an empty body leaves accept() as the way
// to close.
void TfrmFW::reject() {}

// The result is {3, 4, 10, 0, 0}: both hint groups are in force, with move as the only function
// and border plus title (2 + 8) as decorations.
std::array<quint32, 5> TfrmFW::motifHints()
{
    constexpr quint32 hintsFunctions = 1u << 0, hintsDecorations = 1u << 1;
    constexpr quint32 funcMove = 1u << 2;
    constexpr quint32 decorBorder = 1u << 1, decorTitle = 1u << 3;
    return {hintsFunctions | hintsDecorations, funcMove, decorBorder | decorTitle, 0, 0};
}

void TfrmFW::applyWindowManagerHints()
{
    // Null when Qt does not run on X11, for instance under Wayland; the dialog then appears
    // without these hints.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    static const char name[] = "_MOTIF_WM_HINTS";
    // Waits for the server's answer. The reply is allocated by xcb and has to be released with
    // free() after its last use.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const std::array<quint32, 5> hints = motifHints();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom->atom, atom->atom,
                        32, static_cast<uint32_t>(hints.size()), hints.data());
    // xcb buffers its requests, so the property is pushed out now, ahead of the mapping.
    xcb_flush(c);
    std::free(atom);
}

// A spontaneous show comes from the window system, such as a restore from the minimised state, and
// must not move the dialog again.
void TfrmFW::showEvent(QShowEvent *event)
{
    // Before the window is mapped, when the window manager reads the hints.
    fixSize();
    applyWindowManagerHints();
    QDialog::showEvent(event);
    // Over the main window, whole on its screen.
    if (!event->spontaneous())
        platform::placeOverOwner(this);
}
