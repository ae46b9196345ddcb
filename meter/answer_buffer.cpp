#include "meter/answer_buffer.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace meter {

namespace {
// Searches remembered at once; beyond this the memory is dropped and built again.
constexpr std::size_t MaxSearches = 64;
} // namespace

void AnswerBuffer::clear()
{
    m_text.clear();
    m_searches.clear();
}

void AnswerBuffer::setText(const QByteArray &text)
{
    m_text = text;
    m_searches.clear();
}

AnswerBuffer::Search &AnswerBuffer::searchFor(QByteArrayView needle, qsizetype from) const
{
    for (Search &s : m_searches) {
        if (s.from == from && s.needle.size() == needle.size() &&
            std::memcmp(s.needle.constData(), needle.data(), std::size_t(needle.size())) == 0)
            return s;
    }
    if (m_searches.size() >= MaxSearches)
        m_searches.clear();
    m_searches.push_back(Search{needle.toByteArray(), from, -1, from});
    return m_searches.back();
}

qsizetype AnswerBuffer::indexOf(QByteArrayView needle, qsizetype from) const
{
    const qsizetype n = needle.size();
    if (n == 0 || from < 0 || from >= m_text.size())
        return -1;
    Search &s = searchFor(needle, from);
    if (s.found >= 0)
        return s.found;
    s.found = m_text.indexOf(needle, s.ruledOut);
    if (s.found < 0)
        s.ruledOut = std::max(s.ruledOut, m_text.size() - n + 1);
    return s.found;
}

void AnswerBuffer::remove(qsizetype pos, qsizetype len)
{
    if (pos < 0 || pos >= m_text.size() || len <= 0)
        return;
    len = std::min(len, m_text.size() - pos);
    m_text.remove(pos, len);

    // Searches from a later start are cheap to make again; those from the start keep what they
    // know. Only an occurrence that straddles the cut can be new.
    std::erase_if(m_searches, [](const Search &s) { return s.from != 0; });
    for (Search &s : m_searches) {
        const qsizetype n = s.needle.size();
        const qsizetype window = std::max<qsizetype>(0, pos - n + 1);
        auto straddling = [&]() -> qsizetype {
            const qsizetype end = std::min(m_text.size(), pos + n - 1);
            if (end - window < n)
                return -1;
            const qsizetype r = QByteArrayView(m_text.constData() + window, end - window).indexOf(s.needle);
            return r >= 0 ? window + r : -1;
        };
        if (s.found >= 0) {
            if (s.found + n <= pos)
                continue;
            if (s.found >= pos + len) {
                const qsizetype r = straddling();
                s.found = r >= 0 ? r : s.found - len;
            } else {
                s.found = -1;
                s.ruledOut = window;
            }
        } else if (s.ruledOut > window) {
            const qsizetype r = straddling();
            if (r >= 0)
                s.found = r;
            else // a start near the end stays open until the text is long enough to tell
                s.ruledOut =
                    std::min(std::max(pos, s.ruledOut - len), std::max<qsizetype>(0, m_text.size() - n + 1));
        }
    }
}

bool AnswerBuffer::removeFirst(QByteArrayView needle)
{
    const qsizetype at = indexOf(needle);
    if (at < 0)
        return false;
    remove(at, needle.size());
    return true;
}

} // namespace meter
