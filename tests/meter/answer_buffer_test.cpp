// The answer buffer's remembered searches give what a search of the whole text gives, whatever
// was appended, removed or replaced in between.
#include "meter/answer_buffer.h"

#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using meter::AnswerBuffer;

// A plain QByteArray gets the same edits as the buffer and serves as the reference for text and
// searches.
TEST(AnswerBuffer, RememberedSearchesAgreeWithAFreshSearch)
{
    // The fixed seed replays the same edits on each run, so the round and step printed on failure
    // identify the case.
    QRandomGenerator rng(4711);
    const QList<QByteArray> needles{"!\r\n", "\x02", "\x03", "ab", "aba", "C.1.0(", ")", "/MRV", "xyzxyz"};
    // Only characters that occur in the needles, so full and partial matches, also across two
    // appends, come up often.
    const QByteArray alphabet("ab!\r\n\x02\x03"
                              "C.10()/MRVxyz");
    for (int round = 0; round < 500; ++round) {
        AnswerBuffer b;
        QByteArray model;
        for (int step = 0; step < 60; ++step) {
            const quint32 op = rng.bounded(10);
            if (op < 6) {
                QByteArray chunk;
                for (quint32 n = rng.bounded(1, 12); n > 0; --n)
                    chunk += alphabet.at(rng.bounded(int(alphabet.size())));
                b.append(chunk);
                model += chunk;
            } else if (op < 9 && !model.isEmpty()) {
                const qsizetype pos = rng.bounded(int(model.size()));
                // The length is 1 to 7 and may reach past the end; both sides must then cut at the
                // end.
                const qsizetype len = rng.bounded(1, 8);
                b.remove(pos, len);
                model.remove(pos, len);
            } else if (op == 9) {
                const QByteArray &n = needles.at(rng.bounded(int(needles.size())));
                const bool had = model.contains(n);
                EXPECT_EQ(b.removeFirst(n), had);
                if (had)
                    model.remove(model.indexOf(n), n.size());
            }
            ASSERT_EQ(b.text(), model);
            // Searching for every needle after each step leaves remembered results behind for the
            // next edit to invalidate.
            for (const QByteArray &n : needles) {
                ASSERT_EQ(b.indexOf(n), model.indexOf(n)) << round << " " << step << " " << n.toStdString();
                const qsizetype from = model.isEmpty() ? 0 : rng.bounded(int(model.size()));
                const qsizetype expected = model.indexOf(n, from);
                // Only an empty model makes from equal to the size, and then -1 is expected.
                ASSERT_EQ(b.indexOf(n, from), from < model.size() ? expected : -1) << round << " " << step;
            }
        }
    }
}

TEST(AnswerBuffer, EmptyNeedlesAndOutOfRangeStartsFindNothing)
{
    AnswerBuffer b;
    b.append("abc");
    EXPECT_EQ(b.indexOf(QByteArray()), -1);
    EXPECT_EQ(b.indexOf("a", 5), -1);
    EXPECT_EQ(b.indexOf("a", -1), -1);
    b.remove(10, 2);
    // A start past the end removes nothing, and a length of 100 is clipped, so "abc" becomes "a".
    b.remove(1, 100);
    EXPECT_EQ(b.text(), "a");
    b.setText("xa");
    EXPECT_EQ(b.indexOf("a"), 1);
}
