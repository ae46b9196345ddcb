#pragma once

#include "time_source.h"

#include <QObject>
#include <QString>

#include <functional>

namespace platform {

// A status line: a text, or the text of a wait that counts down the whole seconds left,
// changing as each second passes, until the wait is over or another text takes its place.
class StatusCountdown : public QObject
{
public:
    explicit StatusCountdown(std::function<void(const QString &)> show, QObject *parent = nullptr);

    // Shows a text as it is (empty: nothing); a count under way stops.
    void show(const QString &text);
    // Shows text with "%1" standing for the whole seconds left until deadline (a tick count),
    // rounded up, and again each time that number drops, down to 0.
    void countDown(const QString &text, qint64 deadline);
    bool counting() const { return m_timer->isEnabled(); }

    // The whole seconds a wait of ms still has, rounded up, as the status line shows them.
    static QString seconds(qint64 ms);
    // The text of a wait as it reads with ms left.
    static QString textAt(const QString &text, qint64 ms);

private:
    void refresh();

    std::function<void(const QString &)> m_show;
    Timer *m_timer;
    QString m_text;
    qint64 m_deadline = 0;
};

} // namespace platform
