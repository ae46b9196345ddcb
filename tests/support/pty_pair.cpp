/*
 * Opens a raw pseudo-terminal pair and moves bytes through its master end. If opening fails, both
 * descriptors stay -1 and the pair is not valid. Reading alternates the Qt event loop with short
 * polls, so that code under test on the same thread can run and answer.
 */
#include "pty_pair.h"

#include "sim/common/sim_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    sim::RawPty pty;
    if (!sim::openRawPty(&pty))
        return;
    m_master = pty.master;
    // While this end is open, the master gets no hangup when the code under test closes its own.
    m_slaveKeep = pty.slave;
    m_slavePath = pty.slavePath;
}

PtyPair::~PtyPair()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
}

void PtyPair::write(const QByteArray &bytes)
{
    qsizetype off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + off, size_t(bytes.size() - off));
        if (n <= 0)
            break;
        off += n;
    }
}

QByteArray PtyPair::read(int want, int ms)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < want && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
        }
    }
    return out;
}
