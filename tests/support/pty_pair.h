#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for serial-line tests: the test holds the master end, the code under
// test opens slavePath() as if it were a serial device.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // Writes to the master (the code under test reads it).
    void write(const QByteArray &bytes);
    // Reads what the code under test wrote, waiting up to ms for at least `want` bytes.
    QByteArray read(int want, int ms);

private:
    int m_master = -1;
    int m_slaveKeep = -1;
    QString m_slavePath;
};
