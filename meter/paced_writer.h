#pragma once

// The send path's queue for texts that go a character at a time with a pause after each (a
// device that takes a text only so): the caller goes on at once, and a timer expiry sends the
// next character. What is written while characters are still queued, and a change of the line
// (its speed, frame or modem lines), waits behind them, so the order on the wire and the speed
// each byte goes at stay as they were asked for.

#include "platform/time_source.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

namespace meter {

class PacedWriter : public QObject
{
    Q_OBJECT
public:
    // write sends bytes to the line (when it can; nothing is reported either way).
    explicit PacedWriter(std::function<void(const QByteArray &)> write, QObject *parent = nullptr);

    // Writes at once, or behind what is still queued.
    void write(const QByteArray &bytes);
    // Queues the characters of text, pauseMs after each.
    void writePaced(const QByteArray &text, int pauseMs);
    // Runs a change of the line at once, or behind what is still queued.
    void afterQueued(std::function<void()> change);
    // Characters are still queued, or the pause after the last one is not over.
    bool busy() const { return !m_queue.isEmpty() || m_pause.isEnabled(); }
    // Drops what is still queued (a close, a stop, a new session).
    void drop();

    // Called once the writer is no longer busy (the last pause is over, or the queue dropped).
    std::function<void()> onIdle;

private:
    // Writes what is queued up to the next pause.
    void sendQueued();

    struct Entry
    {
        QByteArray bytes;
        int pauseAfterMs = 0;
        std::function<void()> change;
    };
    std::function<void(const QByteArray &)> m_write;
    QList<Entry> m_queue;
    platform::Timer m_pause;
};

} // namespace meter
