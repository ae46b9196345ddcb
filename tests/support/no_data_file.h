#pragma once

// A file that has no data to read, as /proc/kmsg has none while the kernel has no message: while a
// NoDataIn lives, every read of that one file through the programs' reader fails as a read of such
// a file opened without blocking fails (EAGAIN). No test reads /proc/kmsg itself: that takes the
// kernel's messages away, and only root may.
#include "platform/file_read.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <unistd.h>

namespace test_support {

class NoDataIn
{
public:
    explicit NoDataIn(const QString &path)
    {
        const QFileInfo file(path);
        target() = QFile::encodeName(file.exists() ? file.canonicalFilePath() : file.absoluteFilePath());
        m_previous = platform::setReadCall([](int fd, void *buffer, size_t size) -> ssize_t {
            if (pathOf(fd) == target()) {
                errno = EAGAIN;
                return -1;
            }
            return ::read(fd, buffer, size);
        });
    }
    ~NoDataIn()
    {
        platform::setReadCall(m_previous);
        target().clear();
    }
    NoDataIn(const NoDataIn &) = delete;
    NoDataIn &operator=(const NoDataIn &) = delete;

private:
    static QByteArray &target()
    {
        static QByteArray path;
        return path;
    }
    // The file a descriptor reads, as the system names it.
    static QByteArray pathOf(int fd)
    {
        QByteArray path(4096, '\0');
        const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(), path.data(),
                                     size_t(path.size()));
        path.truncate(n < 0 ? 0 : qsizetype(n));
        return path;
    }

    platform::ReadCall m_previous = nullptr;
};

} // namespace test_support
