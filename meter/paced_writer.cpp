/*
 * Keeps writes in order through one queue, whose entries hold either bytes with an optional pause
 * or a callback. sendQueued drains it until an entry asks for a pause, and the single-shot timer
 * then calls it again.
 */
#include "meter/paced_writer.h"

namespace meter {

PacedWriter::PacedWriter(std::function<void(const QByteArray &)> write, QObject *parent)
    : QObject(parent), m_write(std::move(write))
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &platform::Timer::timeout, this, &PacedWriter::sendQueued);
}

void PacedWriter::write(const QByteArray &bytes)
{
    if (!busy()) {
        m_write(bytes);
        return;
    }
    m_queue.append({bytes, 0, {}});
}

void PacedWriter::writePaced(const QByteArray &text, int pauseMs)
{
    // Read before the append, because a filled queue already counts as busy. If a pause is
    // running, its timeout reaches the new entries.
    const bool wasBusy = busy();
    for (char c : text)
        m_queue.append({QByteArray(1, c), pauseMs, {}});
    if (!wasBusy)
        sendQueued();
}

void PacedWriter::afterQueued(std::function<void()> change)
{
    if (!busy()) {
        change();
        return;
    }
    m_queue.append({{}, 0, std::move(change)});
}

void PacedWriter::drop()
{
    const bool wasBusy = busy();
    m_queue.clear();
    m_pause.stop();
    if (wasBusy && onIdle)
        onIdle();
}

void PacedWriter::sendQueued()
{
    while (!m_queue.isEmpty()) {
        const Entry next = m_queue.takeFirst();
        if (next.change)
            next.change();
        else
            m_write(next.bytes);
        if (next.pauseAfterMs > 0) {
            m_pause.start(next.pauseAfterMs);
            return;
        }
    }
    if (onIdle)
        onIdle();
}

} // namespace meter
