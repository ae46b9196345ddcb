// The entry rules of the configuration fields: key filters and the rules run on leaving an edit.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/ui/field_rules.h"
#include "platform/widgets/radio_group.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

using FieldRulesTest = WindowTest;

// A wrong name records a failure that names the edit, but the function still returns null to the
// caller.
QLineEdit *editNamed(TfrmGPRS1 &f, const char *name)
{
    auto *e = qobject_cast<QLineEdit *>(f.control(QLatin1String(name)));
    EXPECT_NE(e, nullptr) << name;
    return e;
}

// Each row types a text, runs the rule for leaving the edit and compares what stays. A number out
// of range gives way to the field's own default: 59 is below the 60 that edPINGDelay accepts and
// becomes 600. The limits can depend on the firmware: a packet size of 2048 stays on 303 but
// becomes 1372 on 104.
TEST_F(FieldRulesTest, LeavingAnEditPutsAUsableValueBack)
{
    const struct
    {
        const char *edit;
        int firmware;
        const char *typed;
        // The text expected after the rule. A good value is not always left as typed: edS3FTPPort
        // turns 0021 into 21, while edPINGDelay keeps 0060.
        const char *left;
    } rows[] = {
        {"edPINGDelay", 105, "", "600"},
        {"edPINGDelay", 105, "59", "600"},
        {"edPINGDelay", 105, "60", "60"},
        {"edPINGDelay", 105, "0060", "0060"},
        {"edPINGTimeout", 105, "4999", "5000"},
        {"edPINGTimeout", 105, "99999", "5000"},
        {"edPINGTrials", 105, "0", "3"},
        {"edPacketSizeNr1", 303, "2048", "2048"},
        {"edPacketSizeNr1", 303, "2049", "2048"},
        {"edPacketSizeNr1", 104, "2048", "1372"},
        {"edPacketSizeNr1", 1101, "0", "2048"},
        {"edPacketSizeNr1", 1000, "1373", "1372"},
        {"edRestartHour", 1101, "0", "13"},
        {"edRestartHour2", 105, "0", "0"},
        {"edRestartHour", 105, "24", "13"},
        {"edTCPPortNr1", 105, "", "2222"},
        {"edTCPPortNr2", 105, "", "2223"},
        {"edTCPPortNr2", 105, "65536", "2223"},
        {"edOwnHTTPPort", 105, "0", "80"},
        {"edGetTimeInterval13", 1101, "256", "24"},
        {"edFirstPulseHour", 105, "24", "13"},
        {"edLogTime", 105, "999", "10000"},
        {"edLogTries", 105, "11", "5"},
        {"edSchedulerInterval", 105, "1441", "0"},
        {"edStartCSDMinute", 105, "60", "0"},
        {"edPulseLength", 105, "abc", "50"},
        {"edIP", 105, "192.168.001.020", "192.168.1.20"},
        // What is not an address stays as typed: it is refused where it would be used, never
        // replaced by another address without a word.
        {"edIP", 105, "1.2.3.300", "1.2.3.300"},
        {"edIP", 105, "255.255.255.255", "255.255.255.255"},
        {"edIP", 105, "1.2.3", "1.2.3"},
        {"edIP", 105, "abc", "abc"},
        {"edIPRemote", 105, "1.2.3.4.5", "1.2.3.4.5"},
        {"edIPRemote", 105, "1..3.4", "1..3.4"},
        {"edPINGIP", 105, "192.168.1.20", "192.168.001.020"},
        {"edPINGIP", 105, "1.2.3.300", "1.2.3.300"},
        {"edPINGIP", 105, "1.2", "1.2"},
        {"edPINGIP", 105, "255.255.255.255", "000.000.000.000"},
        {"edPINGIP_rez", 105, "", "000.000.000.000"},
        {"edGetTimeIP", 105, "10.0.0.1", "010.000.000.001"},
        {"edS3FTPPort", 105, "", "21"},
        {"edS3FTPPort", 105, "0021", "21"},
        {"edS8FTPPort", 105, "99999999999", "21"},
        {"edPrefix", 105, "48", "+48"},
        {"edPrefix", 105, "", "+48"},
        {"edPrefix", 105, "+420", "+420"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.edit << " (" << row.firmware << ") = \"" << row.typed << '"');
        TfrmGPRS1 *f = &moduleWindow(row.firmware, 100000);
        QLineEdit *e = editNamed(*f, row.edit);
        e->setText(QLatin1String(row.typed));
        // The rule is called directly, so the table does not depend on keyboard focus; the path
        // through the focus event has its own test below.
        f->fieldRules().leave(e);
        EXPECT_EQ(e->text(), QLatin1String(row.left));
    }
}

TEST_F(FieldRulesTest, EveryEditTheRulesNameIsOnTheWindow)
{
    auto f = windowWithModule(105, 100000);
    // The rules find their edits by name. An edit renamed on the window but not in the rules turns
    // up in this list, and its name is printed on failure.
    EXPECT_EQ(f->fieldRules().missingControls(), QStringList());
}

TEST_F(FieldRulesTest, RestartNumbersGetTheCountryPrefixOnlyWhenAllowed)
{
    auto f = windowWithModule(105, 100000);
    f->edRestartPhone2->setText(QStringLiteral("601234567"));
    f->fieldRules().leave(f->edRestartPhone2);
    // The box for number 2 is not ticked yet, so leaving the edit changes nothing.
    EXPECT_EQ(f->edRestartPhone2->text(), QStringLiteral("601234567"));
    f->cbAllowRestart2->setChecked(true);
    f->edRestartPhone3->setText(QStringLiteral("501111222"));
    f->edPrefix->setText(QStringLiteral("+420"));
    // Ticking the box applies the rule by itself: leave() is not called for number 3.
    f->cbAllowRestart3->setChecked(true);
    // The fixed country prefix, not the local one of the form.
    EXPECT_EQ(f->edRestartPhone3->text(), QStringLiteral("+48501111222"));
    f->edRestartPhone2->setText(QStringLiteral("+4212345"));
    f->fieldRules().leave(f->edRestartPhone2);
    // A number that already begins with a plus keeps its own country, even with the box ticked.
    EXPECT_EQ(f->edRestartPhone2->text(), QStringLiteral("+4212345"));
}

TEST_F(FieldRulesTest, ATimeServerWithoutAddressLeavesTheMeterAsTimeSource)
{
    for (const int fw : {1000, 1101, 2100}) {
        SCOPED_TRACE(fw);
        TfrmGPRS1 *f = &moduleWindow(fw);
        f->rgTryb->setItemIndex(0);
        // Starts from another time source than the expected one, so index 2 below can only come
        // from the rule.
        f->rgTimeGet->setItemIndex(0);
        f->edGetTimeIP13->clear();
        f->fieldRules().leave(f->edGetTimeIP13);
        // The empty field is first filled with the padded zero address, which then counts as no
        // address: the source changes and the server's group is hidden.
        EXPECT_EQ(f->edGetTimeIP13->text(), QStringLiteral("000.000.000.000"));
        EXPECT_EQ(f->rgTimeGet->itemIndex(), 2);
        EXPECT_TRUE(f->gbTimeGet->isHidden());
    }
}

// Every typed character is judged against the text it would produce, and a refused one is dropped
// without stopping those after it. After 6553 a 7 would give 65537 and is refused, while a 5 gives
// 65535 and passes; 1a2 typed into an empty field leaves 12.
TEST_F(FieldRulesTest, KeyFiltersDropWhatAFieldCannotHold)
{
    const struct
    {
        const char *edit;
        int firmware;
        const char *before;
        const char *typed;
        const char *after;
    } rows[] = {
        {"edPINGTimeout", 105, "6553", "7", "6553"},
        {"edPINGTimeout", 105, "6553", "5", "65535"},
        {"edPINGTimeout", 105, "", "1a2", "12"},
        {"edPacketSizeNr1", 303, "204", "8", "2048"},
        {"edPacketSizeNr1", 303, "204", "9", "204"},
        {"edPacketSizeNr1", 104, "137", "3", "137"},
        {"edPIN", 105, "", "12ab34", "1234"},
        {"edS3FTPPort", 105, "", "2x1", "21"},
        {"edPINGIP", 105, "", "10.a0.0.1", "10.0.0.1"},
        {"edS2NrLicznika", 105, "", "12 3.4x", "12 3.4"},
        {"edS2FTPDir", 105, "", "/dane/żółw", "/dane/w"},
        {"edPrefix", 105, "", "+48+1", "+481"},
        {"edRestartPhone1", 105, "", "+48 60+1", "+48601"},
        {"edTimeout", 105, "", "70x00", "7000"},
        {"edAPN", 105, "", "żółw.pl", "żółw.pl"},
        // Values read from a module that no key could have typed: keys are still judged.
        {"edPacketSizeNr1", 105, "5000", "a1", "5000"},
        {"edPacketTimeoutNr1", 105, "10000", "x", "10000"},
        {"edPIN", 105, "12a", "b3", "12a3"},
        {"edRestartPhone2", 105, "+48 601", "2+", "+48 6012"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.edit << ": \"" << row.before << "\" + \"" << row.typed << '"');
        TfrmGPRS1 *f = &moduleWindow(row.firmware, 100000);
        QLineEdit *e = editNamed(*f, row.edit);
        // setText() does not go through the key filter, which is how a row can start from a value
        // that no key could have produced.
        e->setText(QString::fromUtf8(row.before));
        // Keys act at the cursor, so it has to stand at the end for the typed text to extend the
        // old one.
        e->setCursorPosition(int(e->text().size()));
        typeText(e, QString::fromUtf8(row.typed));
        EXPECT_EQ(e->text(), QString::fromUtf8(row.after));
    }
}

TEST_F(FieldRulesTest, PastingIsJudgedLikeTyping)
{
    auto f = windowWithModule(105, 100000);
    QLineEdit *e = f->edPINGTimeout;
    e->setText(QStringLiteral("65000")); // as read from a module
    // With everything selected an accepted paste replaces the old value, and a refused one must
    // leave it untouched.
    e->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("12ab"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // A paste is accepted or refused as a whole: 12ab is not cut down to 12, as it would be if
    // typed key by key.
    EXPECT_EQ(e->text(), QStringLiteral("65000"));
    QGuiApplication::clipboard()->setText(QStringLiteral("6000"));
    // The refused paste left the selection in place, so 6000 replaces 65000 and is not inserted
    // into it.
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("6000"));
}

TEST_F(FieldRulesTest, BackspaceAlwaysPasses)
{
    auto f = windowWithModule(105, 100000);
    // A value put in by code that no key could have typed can still be deleted.
    f->edPINGTimeout->setText(QStringLiteral("7x"));
    f->edPINGTimeout->setCursorPosition(2);
    QTest::keyClick(f->edPINGTimeout, Qt::Key_Backspace);
    EXPECT_EQ(f->edPINGTimeout->text(), QStringLiteral("7"));
    // A numeric edit can be emptied, key by key or all at once, before a new value is typed.
    QTest::keyClick(f->edPINGTimeout, Qt::Key_Backspace);
    // Empty is allowed while editing, although leaving the edit in that state would bring a
    // default back.
    EXPECT_EQ(f->edPINGTimeout->text(), QString());
    typeText(f->edPINGTimeout, QStringLiteral("6000"));
    EXPECT_EQ(f->edPINGTimeout->text(), QStringLiteral("6000"));
    f->edPINGTimeout->selectAll();
    QTest::keyClick(f->edPINGTimeout, Qt::Key_Delete);
    EXPECT_EQ(f->edPINGTimeout->text(), QString());
    // A value that came from the module goes the same way.
    f->edPacketSizeNr1->setText(QStringLiteral("1024"));
    f->edPacketSizeNr1->setCursorPosition(4);
    // Passes through 102, 10 and 1 to the empty text; none of these steps may be refused.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f->edPacketSizeNr1, Qt::Key_Backspace);
    EXPECT_EQ(f->edPacketSizeNr1->text(), QString());
}

TEST_F(FieldRulesTest, TheRuleRunsWhenTheFocusLeavesTheEdit)
{
    auto f = windowWithModule(105, 100000);
    f->edPINGDelay->setText(QStringLiteral("5"));
    // The event is sent straight to the edit, so the test works without the window having real
    // focus. Only the reason differs between the two halves.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f->edPINGDelay, &out);
    EXPECT_EQ(f->edPINGDelay->text(), QStringLiteral("600"));
    // Not when the whole window loses the focus.
    f->edPINGDelay->setText(QStringLiteral("5"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f->edPINGDelay, &away);
    // The 5 is still below the lowest allowed delay, but a user who switches to another program
    // must find the half-typed value again on return.
    EXPECT_EQ(f->edPINGDelay->text(), QStringLiteral("5"));
}

TEST(AddressRule, PartsAndForms)
{
    // The second argument chooses the form: true pads each part to three digits, false strips the
    // leading zeros.
    EXPECT_EQ(addressRule(QStringLiteral("10.1.2.3"), true), QStringLiteral("010.001.002.003"));
    EXPECT_EQ(addressRule(QStringLiteral("010.001.002.003"), false), QStringLiteral("10.1.2.3"));
    // 300 is too large for one part, and here only that part becomes 0. Leaving edIP is gentler
    // and keeps such a text as typed.
    EXPECT_EQ(addressRule(QStringLiteral("255.255.255.300"), false), QStringLiteral("255.255.255.0"));
    // A negative part, or one too long for a number as in the next line, turns the whole address
    // into zeros, and in the padded form even though false was passed.
    EXPECT_EQ(addressRule(QStringLiteral("-1.2.3.4"), false), QStringLiteral("000.000.000.000"));
    EXPECT_EQ(addressRule(QStringLiteral("1.2.3.99999999999"), false), QStringLiteral("000.000.000.000"));
    // addressOctets() repairs nothing: three parts instead of four, or a part above 255, give an
    // empty result, which must be tested before it is dereferenced.
    EXPECT_FALSE(addressOctets(QStringLiteral("1.2.3")));
    EXPECT_FALSE(addressOctets(QStringLiteral("1.2.3.256")));
    EXPECT_EQ(*addressOctets(QStringLiteral("10.0.0.1")), (std::array<quint8, 4>{10, 0, 0, 1}));
}

} // namespace
