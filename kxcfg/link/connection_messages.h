#pragma once

// What the messages of a link to a module that did not come about say besides their headline:
// where the link went and why it failed, or, when a wait ran out, how long it was and what to
// check. The module session and the test readout say it alike.
#include "session_modes.h"

#include "platform/message_text.h"

#include <QList>
#include <QString>

namespace kxcfg {

class SessionHost;

// A TCP link's far end as messages name it: "address:port".
QString tcpEndpoint(const QString &address, const QString &port);

// A connection that failed at once (refused, no route): "<where>: <why>."
QString connectionFailure(const QString &where, const QString &reason);
// A TCP connection that was not made within ms: where, how long, and what to check.
QString connectionTimeout(const QString &where, qint64 ms);
// A module that did not answer the wake-up word within ms over the session's interface: where,
// how long, and what to check for that interface.
QString wakeUpTimeout(LinkInterface linkInterface, const QString &where, qint64 ms);

// How a request of the session went unanswered: no reply at all, refused, or only damaged replies.
enum class Unanswered { NoReply, Refused, Damaged };
// A request given up on: where the module was awaited, which request, how it went unanswered,
// how many times it was sent and how long each reply was awaited.
QString unansweredRequest(const QString &where, const QString &request, Unanswered how, int sends,
                          qint64 replyWaitMs);
// What a read that stopped has read: the blocks, in order (none: nothing); in the configuration
// mode, that the configuration is not shown. The module is left as it was.
QString readSoFar(const QList<int> &blocksRead, bool configuration);
// What to check when a module that answered stops answering, for the session's interface.
QString replyCheck(LinkInterface linkInterface);

// A text of the table that other sentences follow in one message, a reason that ends a message:
// with its final full stop.
using platform::sentence;

// Where a module session's link goes: the module's address and port over GPRS, the serial device
// over OPTO/USB, the modem's device and the number dialled over a modem.
QString sessionLinkPlace(const SessionHost &host, LinkInterface linkInterface);

} // namespace kxcfg
