#pragma once

// Reading and building the bytes of a configuration block: big-endian numbers, addresses of
// four octets, and text fields of fixed width in Windows-1250.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace kxcfg {

// A value an encoder could not take as it is: the control that holds it, and why when the value
// alone does not say it.
struct FieldProblem
{
    QWidget *control = nullptr;
    QString reason;
};

// Walks the bytes of a block after its leading block number or command code.
class BlockReader
{
public:
    explicit BlockReader(const QByteArray &data)
        : m_data(data)
        , m_pos(1)
    {
    }

    // True when the block holds at least `size` bytes after its number.
    bool holds(int size) const { return m_data.size() >= 1 + size; }

    int byte() { return static_cast<quint8>(m_data.at(m_pos++)); }
    int word()
    {
        const int high = byte();
        return high * 256 + byte();
    }
    quint32 dword()
    {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<quint32>(byte());
        return v;
    }
    void skip(int n) { m_pos += n; }
    // The next n bytes as they are.
    QByteArray bytes(int n)
    {
        const QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }
    // A text field: its zero bytes dropped (and, when asked, also its 0xFF bytes).
    QString text(int width, bool dropFF = false);
    // Four octets as three-digit numbers joined by ".".
    QString address();

private:
    const QByteArray &m_data;
    qsizetype m_pos;
};

// Builds a block. Numbers and addresses are taken from their controls; a value that is not a
// number, or that does not fit its field, is written as the nearest value that fits (so the
// block keeps its length) and noted as a problem.
class BlockWriter
{
public:
    explicit BlockWriter(QList<FieldProblem> *problems = nullptr)
        : m_problems(problems)
    {
    }

    void byte(quint32 v) { put(v, 1); }
    void word(quint32 v) { put(v, 2); }
    void dword(quint32 v) { put(v, 4); }
    void zeros(int n) { m_bytes.append(n, '\0'); }
    // The text in Windows-1250, cut to the width, zero-padded. Returns the text written.
    QString text(const QString &text, int width);
    // The number an edit holds, in `size` bytes.
    void number(QLineEdit *edit, int size);
    // The same for a value the caller has read; `control` is noted when it does not fit.
    void number(qint64 value, bool valid, int size, QWidget *control);
    // An address text of an edit as four octets.
    void address(QLineEdit *edit);
    void address(const QString &text, QWidget *control);
    // Notes a value that cannot be written.
    void problem(QWidget *control, const QString &reason = {});
    // Appends bytes as they are.
    void raw(const QByteArray &bytes) { m_bytes.append(bytes); }

    const QByteArray &bytes() const { return m_bytes; }

private:
    void put(quint32 v, int size);

    QByteArray m_bytes;
    QList<FieldProblem> *m_problems;
};

// The number an edit holds (digits only), or nothing.
std::optional<qint64> editNumber(const QLineEdit *edit);

} // namespace kxcfg
