/*
 * Feeds a text callback from a single-shot timer. countDown() stores the text and deadline and
 * calls refresh(), which shows the time left and re-arms the timer until none remains.
 */
#include "status_countdown.h"

#include <algorithm>
#include <utility>

namespace platform {

StatusCountdown::StatusCountdown(std::function<void(const QString &)> show, QObject *parent)
    : QObject(parent), m_show(std::move(show)), m_timer(new Timer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, &StatusCountdown::refresh);
}

void StatusCountdown::show(const QString &text)
{
    m_timer->stop();
    m_show(text);
}

void StatusCountdown::countDown(const QString &text, qint64 deadline)
{
    m_text = text;
    m_deadline = deadline;
    refresh();
}

QString StatusCountdown::seconds(qint64 ms)
{
    return QString::number((std::max<qint64>(ms, 0) + 999) / 1000);
}

QString StatusCountdown::textAt(const QString &text, qint64 ms)
{
    return text.arg(seconds(ms));
}

void StatusCountdown::refresh()
{
    const qint64 left = std::max<qint64>(m_deadline - tickCount(), 0);
    m_show(textAt(m_text, left));
    // The number shown drops when the time left reaches the next whole second below it.
    const qint64 shown = (left + 999) / 1000;
    // With 2300 ms left, 3 is shown and the timer gets 300 ms; with exactly 2000 left, 2 is shown
    // and it gets 1000. The delay is never 0, at which Timer would not tick.
    if (shown > 0)
        m_timer->start(static_cast<int>(left - (shown - 1) * 1000));
    else
        m_timer->stop();
}

} // namespace platform
