// The session's debug lines and the events it fires on its owner.
#include "meter/session/session_events.h"

#include "meter/comm_log.h"
#include "meter/lzqj.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/secret_mask.h"
#include "meter/session/session.h"
#include "meter/trace_outputs.h"

#include <QCoreApplication>

namespace meter {

void SessionEvents::AddToDebug(const QString &S)
{
    try {
        const QString line = maskSecrets(S);
        if (Memo && !QCoreApplication::closingDown() && Memo->isVisible())
            addMemoLine(*Memo, line);
        if (owner()->OnDebug)
            owner()->OnDebug(owner(), line);
        if (DebugOn) {
            const LogLink link{self().linkIsTcp(), FComNumber, FEthIP, FEthPort};
            writeCommunicationLine(link, platform::now(), meter::GetMeterNumber(*this), line);
        }
    } catch (...) {
        // A debug line that cannot be shown or written goes no further.
    }
}

void SessionEvents::statusLine(const QString &text, const QString &tag)
{
    AddToDebug(QStringLiteral("Status: %1 [%2]").arg(text, tag));
}

void SessionEvents::logDroppedBytes(const QByteArray &bytes, const QString &tag)
{
    statusLine(QStringLiteral("Pominięto %1 znaków spoza odpowiedzi: %2")
                   .arg(bytes.size())
                   .arg(QString::fromLatin1(bytes)),
               tag);
}

void SessionEvents::reportError(int code, const QString &tag, const QString &name)
{
    if (owner()->OnError) {
        try {
            owner()->OnError(owner(), QString(), code);
        } catch (...) {
            // An exception of the owner's handler goes no further: the session goes on.
        }
    }
    AddToDebug(QStringLiteral("Error: %1 [%2]").arg(name.isEmpty() ? errorName(code) : name, tag));
}

void SessionEvents::fireNotify(const TNotifyEvent &event)
{
    if (!event)
        return;
    try {
        event(owner());
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void SessionEvents::fireCommandCompleted(const QByteArray &command)
{
    if (!owner()->OnCommandCompleted)
        return;
    try {
        owner()->OnCommandCompleted(owner(), command);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void SessionEvents::fireReading()
{
    if (!owner()->OnOnMeterReading)
        return;
    try {
        owner()->OnOnMeterReading(owner(), int(RecievedCounter), DataLimit);
    } catch (...) {
        // An exception of the owner's handler goes no further: the session goes on.
    }
}

void SessionEvents::fireConnectOnce()
{
    // A session that signs on again (a readout asked for anew, a repeated attempt) is still one
    // connection for the owner.
    if (m_connectReported)
        return;
    m_connectReported = true;
    fireNotify(owner()->OnConnect);
}

void SessionEvents::reportConnected(const QString &tag, const QString &lastLine)
{
    fireConnectOnce();
    FConnected = true;
    statusLine(QStringLiteral("FConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
    if (!lastLine.isEmpty())
        statusLine(lastLine, tag);
}

} // namespace meter
