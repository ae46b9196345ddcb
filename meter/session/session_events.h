#pragma once

// The session's ties to its owner: the component whose events it fires, the debug lines it
// writes, and the object its timers, ports and queued calls belong to. The session's core
// (session_core.h) builds on it.

#include "meter/lzqj_fields.h"
#include "meter/lzqj_types.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace meter {

class Session;
class TCustomLZQJ;

class SessionEvents : public LzqjFields
{
    // Declared first: what belongs to it (timers, ports, queued calls) goes last, after every
    // part of the session.
    QObject m_context;
    TCustomLZQJ *m_owner;
    Session *m_self;

public:
    // owner is the component whose events the session fires (nullptr only in the parts' own
    // constructors, which never build a whole session); self the whole session.
    explicit SessionEvents(TCustomLZQJ *owner, Session *self) : m_owner(owner), m_self(self) {}
    virtual ~SessionEvents() = default;
    SessionEvents(const SessionEvents &) = delete;
    SessionEvents &operator=(const SessionEvents &) = delete;

    void AddToDebug(const QString &S);

protected:
    // The whole session this is part of.
    Session &self() { return *m_self; }
    const Session &self() const { return *m_self; }
    TCustomLZQJ *owner() const { return m_owner; }
    // The object the session's timers, ports and queued calls belong to: they go with it.
    QObject *context() { return &m_context; }

    void statusLine(const QString &text, const QString &tag);
    // Received bytes that answer no request: they are left out and only written to the log.
    void logDroppedBytes(const QByteArray &bytes, const QString &tag);
    void reportError(int code, const QString &tag, const QString &name = QString());
    void fireNotify(const TNotifyEvent &event);
    void fireCommandCompleted(const QByteArray &command);
    void fireReading();
    void reportConnected(const QString &tag, const QString &lastLine);
    // `OnConnect`, once a session.
    void fireConnectOnce();

    // `OnConnect` was fired in this session.
    bool m_connectReported = false;
};

} // namespace meter
