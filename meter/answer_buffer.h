#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace meter {

// The text of the answer being received, one character per byte, with first-occurrence searches
// that remember how far they have looked: the receive rules ask "does the answer contain X?"
// for a few dozen texts after every block, and each byte is looked at once per text instead of
// once per block. Removing a piece keeps what is known; replacing the text forgets it.
class AnswerBuffer
{
public:
    const QByteArray &text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    char at(qsizetype i) const { return m_text.at(i); }

    void append(const QByteArray &bytes) { m_text.append(bytes); }
    void clear();
    void setText(const QByteArray &text);
    // Removes len bytes at pos (clamped to the text).
    void remove(qsizetype pos, qsizetype len);
    // Removes the first occurrence of needle; false when there is none.
    bool removeFirst(QByteArrayView needle);

    // Position of the first occurrence of needle at or after from; -1 when there is none. An
    // empty needle is never found.
    qsizetype indexOf(QByteArrayView needle, qsizetype from = 0) const;
    bool contains(QByteArrayView needle) const { return indexOf(needle) >= 0; }
    bool contains(char c) const { return indexOf(QByteArrayView(&c, 1)) >= 0; }

private:
    struct Search
    {
        QByteArray needle;
        qsizetype from;
        qsizetype found;    // first occurrence, or -1
        qsizetype ruledOut; // no occurrence starts in [from, ruledOut)
    };
    Search &searchFor(QByteArrayView needle, qsizetype from) const;

    QByteArray m_text;
    mutable std::vector<Search> m_searches;
};

} // namespace meter
