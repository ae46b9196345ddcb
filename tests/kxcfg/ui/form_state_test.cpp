/*
 * Checks that the values of a form's controls survive a trip through an ini file, and which stored
 * values are refused on the way back. The tests build a form, register its controls with a store,
 * then either save and read the file from disk, or write the file by hand and restore from it. One
 * temporary folder per test holds the file, so a test starts without one and shares nothing with
 * the next. Two stores in one test meet only through that file. The last test covers the lookup of
 * a control by name and needs no file.
 */
#include "kxcfg/ui/form_state.h"
#include "platform/widgets/radio_group.h"

#include "platform/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// A small form with one control of each kind that the store keeps.
struct Form
{
    // The object names become the start of the keys in the file: edName is stored as edName_Text,
    // rgChoice as rgChoice_ItemIndex. Renaming one here breaks the keys the tests write and read
    // by hand.
    Form()
    {
        edName->setObjectName(QStringLiteral("edName"));
        edSecret->setObjectName(QStringLiteral("edSecret"));
        rgChoice->setObjectName(QStringLiteral("rgChoice"));
        cbFlag->setObjectName(QStringLiteral("cbFlag"));
        cbList->setObjectName(QStringLiteral("cbList"));
        cbPort->setObjectName(QStringLiteral("cbPort"));
        rgChoice->setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        rgChoice->setItemIndex(0);
        cbList->addItems({QStringLiteral("x"), QStringLiteral("y")});
        // Adding items to an empty combo box selects the first one, so the choice is cleared to
        // make "nothing chosen" the design value.
        cbList->setCurrentIndex(-1);
        cbPort->setEditable(true);
        // The limit matters to the test that restores a longer text and expects it cut to eight
        // characters.
        edName->setMaxLength(8);
    }
    void keep(FormStorage &fs)
    {
        fs.add(edName);
        fs.add(rgChoice);
        fs.add(cbFlag);
        fs.add(cbList);
        // The function reduces an item to the part that identifies the port: "/dev/ttyUSB0 -
        // FT232R" gives "/dev/ttyUSB0", and a text without " - " is returned whole.
        fs.addChoiceByText(cbPort, [](const QString &t) { return t.section(QStringLiteral(" - "), 0, 0); });
        fs.addDropped(edSecret);
    }
    // Replaces the list and leaves nothing chosen, so that a later choice can come only from the
    // test or from a restore.
    void setPorts(const QStringList &ports)
    {
        cbPort->clear();
        cbPort->addItems(ports);
        cbPort->setCurrentIndex(-1);
    }

    // Must stay the first member: the controls below take it as their parent while they are being
    // initialised, and it deletes them when the form goes.
    QWidget w;
    QLineEdit *edName = new QLineEdit(&w);
    QLineEdit *edSecret = new QLineEdit(&w);
    platform::RadioGroup *rgChoice = new platform::RadioGroup(&w);
    QCheckBox *cbFlag = new QCheckBox(&w);
    QComboBox *cbList = new QComboBox(&w);
    QComboBox *cbPort = new QComboBox(&w);
};

class FormStorageTest : public ::testing::Test
{
protected:
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("state.ini")); }
    // The store is given the address of the form's window, so the form has to outlive the use of
    // the returned store.
    FormStorage storeFor(Form &f)
    {
        FormStorage fs(&f.w, QStringLiteral("TForm"));
        fs.setIniFileName(path());
        f.keep(fs);
        return fs;
    }
    // Loads the file anew at each call, so the checks see what is on disk rather than what a store
    // has in memory.
    platform::IniFile ini() const
    {
        platform::IniFile i(path());
        i.load();
        return i;
    }
    void writeIni(const QByteArray &bytes)
    {
        QFile f(path());
        // A failed assertion here leaves only this helper; the calling test carries on, with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(FormStorageTest, RoundTripKeepsEveryProperty)
{
    Form a;
    a.edName->setText(QStringLiteral("Zażółć"));
    a.rgChoice->setItemIndex(2);
    a.cbFlag->setChecked(true);
    a.cbList->setCurrentIndex(1);
    a.setPorts({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0 - FT232R")});
    a.cbPort->setCurrentIndex(1);
    FormStorage fa = storeFor(a);
    ASSERT_TRUE(fa.save());
    EXPECT_TRUE(fa.hasSaved());

    const platform::IniFile i = ini();
    EXPECT_EQ(i.readString(QStringLiteral("TForm"), QStringLiteral("edName_Text")), QStringLiteral("Zażółć"));
    EXPECT_EQ(i.readString(QStringLiteral("TForm"), QStringLiteral("rgChoice_ItemIndex")),
              QStringLiteral("2"));
    EXPECT_EQ(i.readString(QStringLiteral("TForm"), QStringLiteral("cbPort_ItemIndex")), QStringLiteral("1"));
    // The whole item text is stored, description included; it is cut to the port only when
    // compared with the list.
    EXPECT_EQ(i.readString(QStringLiteral("TForm"), QStringLiteral("cbPort_Text")),
              QStringLiteral("/dev/ttyUSB0 - FT232R"));

    // A fresh form holds the design values, which differ from those saved, so each match below
    // must come from the file.
    Form b;
    b.setPorts({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0 - FT232R")});
    FormStorage fb = storeFor(b);
    ASSERT_TRUE(fb.restore());
    EXPECT_EQ(b.edName->text(), QStringLiteral("Zażółć"));
    EXPECT_EQ(b.rgChoice->itemIndex(), 2);
    EXPECT_TRUE(b.cbFlag->isChecked());
    EXPECT_EQ(b.cbList->currentIndex(), 1);
    EXPECT_EQ(b.cbPort->currentIndex(), 1);
}

TEST_F(FormStorageTest, MissingFileOrKeysLeaveTheDesignValues)
{
    Form f;
    f.edName->setText(QStringLiteral("80"));
    FormStorage fs = storeFor(f);
    EXPECT_TRUE(fs.restore());
    EXPECT_EQ(f.edName->text(), QStringLiteral("80"));
    EXPECT_EQ(f.rgChoice->itemIndex(), 0);

    // The same store restores again, now from a file with a single key: that key is applied and
    // the other controls stay as they were.
    writeIni("[TForm]\r\ncbFlag_Checked=1\r\n");
    EXPECT_TRUE(fs.restore());
    EXPECT_EQ(f.edName->text(), QStringLiteral("80"));
    EXPECT_TRUE(f.cbFlag->isChecked());
}

TEST_F(FormStorageTest, ValuesThatDoNotFitTheControlAreIgnored)
{
    // The choices run from 0 to 2, so 7 is out of range; "abc" is no number and "maybe" no flag.
    // The restore still succeeds, as bad values are skipped one by one.
    writeIni("[TForm]\r\nrgChoice_ItemIndex=7\r\ncbList_ItemIndex=abc\r\ncbFlag_Checked=maybe\r\n"
             "edName_Text=much too long\r\n");
    Form f;
    // Checked beforehand, so that an ignored value can be told from one read as false.
    f.cbFlag->setChecked(true);
    FormStorage fs = storeFor(f);
    EXPECT_TRUE(fs.restore());
    EXPECT_EQ(f.rgChoice->itemIndex(), 0);
    EXPECT_EQ(f.cbList->currentIndex(), -1);
    EXPECT_TRUE(f.cbFlag->isChecked());
    EXPECT_EQ(f.edName->text(), QStringLiteral("much too")); // the edit's length holds
}

TEST_F(FormStorageTest, NoneSelectedIsAValue)
{
    // Unlike 7 above, -1 is accepted and clears the design choice of 0. The flag is also
    // understood as "True", not only as "1".
    writeIni("[TForm]\r\nrgChoice_ItemIndex=-1\r\ncbFlag_Checked=True\r\n");
    Form f;
    FormStorage fs = storeFor(f);
    EXPECT_TRUE(fs.restore());
    EXPECT_EQ(f.rgChoice->itemIndex(), -1);
    EXPECT_TRUE(f.cbFlag->isChecked());
}

TEST_F(FormStorageTest, ChoiceFollowsThePortNotThePlace)
{
    // The stored place is 1, yet no case below expects 1: in the second, place 1 holds /dev/ttyS1
    // while the stored port stands at 2, so the text must decide.
    writeIni("[TForm]\r\ncbPort_ItemIndex=1\r\ncbPort_Text=/dev/ttyUSB0 - FT232R\r\n");
    struct Case
    {
        QStringList ports;
        int expected;
    };
    const Case cases[] = {
        // the port moved in the list; its description changed
        {{QStringLiteral("/dev/ttyUSB0 - Other name")}, 0},
        {{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyUSB0")}, 2},
        // the port is gone: nothing is chosen, not whatever now stands at its place
        {{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")}, -1},
        {{}, -1},
    };
    for (const Case &c : cases) {
        Form f;
        f.setPorts(c.ports);
        FormStorage fs = storeFor(f);
        EXPECT_TRUE(fs.restore());
        EXPECT_EQ(f.cbPort->currentIndex(), c.expected) << c.ports.join(QLatin1Char(',')).toStdString();
        if (c.expected < 0) {
            EXPECT_TRUE(f.cbPort->currentText().isEmpty());
        }
    }
}

TEST_F(FormStorageTest, AnIndexWithoutItsPortChoosesNothing)
{
    // Place 1 exists in the list below, but without a stored text nothing shows that it is still
    // the same port.
    writeIni("[TForm]\r\ncbPort_ItemIndex=1\r\n");
    Form f;
    f.setPorts({QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")});
    FormStorage fs = storeFor(f);
    EXPECT_TRUE(fs.restore());
    EXPECT_EQ(f.cbPort->currentIndex(), -1);
}

TEST_F(FormStorageTest, ATypedDeviceComesBackAsTyped)
{
    Form a;
    a.setPorts({QStringLiteral("/dev/ttyS0")});
    // The text matches no item, so the index stays -1. This differs from a listed port that has
    // gone, where the stored index was 1 and the edit is left empty.
    a.cbPort->setEditText(QStringLiteral("/dev/ttyAMA0"));
    FormStorage fa = storeFor(a);
    ASSERT_TRUE(fa.save());
    Form b;
    b.setPorts({QStringLiteral("/dev/ttyS0")});
    FormStorage fb = storeFor(b);
    ASSERT_TRUE(fb.restore());
    EXPECT_EQ(b.cbPort->currentIndex(), -1);
    EXPECT_EQ(b.cbPort->currentText(), QStringLiteral("/dev/ttyAMA0"));
}

TEST_F(FormStorageTest, DroppedKeysAreNeitherReadNorKept)
{
    // The dropped key is already in the file, so the save has to remove it as well as not write
    // the new text. The section of another owner must survive.
    writeIni("[Other]\r\nkey=value\r\n[TForm]\r\nedSecret_Text=hunter2\r\n");
    Form f;
    FormStorage fs = storeFor(f);
    ASSERT_TRUE(fs.restore());
    EXPECT_TRUE(f.edSecret->text().isEmpty());
    f.edSecret->setText(QStringLiteral("typed"));
    ASSERT_TRUE(fs.save());
    const platform::IniFile i = ini();
    EXPECT_FALSE(i.valueExists(QStringLiteral("TForm"), QStringLiteral("edSecret_Text")));
    EXPECT_EQ(i.readString(QStringLiteral("Other"), QStringLiteral("key")), QStringLiteral("value"));
    // Searches all the bytes, so the text would be found under any other key too.
    EXPECT_FALSE(i.toBytes().contains("hunter2"));
    EXPECT_FALSE(i.toBytes().contains("typed"));
}

TEST_F(FormStorageTest, WindowStateIsKept)
{
    writeIni("[TForm]\r\nWindowState=1\r\n");
    Form f;
    FormStorage fs = storeFor(f);
    ASSERT_TRUE(fs.restore());
    EXPECT_TRUE(f.w.windowState() & Qt::WindowMinimized);
    f.w.setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(fs.save());
    EXPECT_EQ(ini().readString(QStringLiteral("TForm"), QStringLiteral("WindowState")), QStringLiteral("0"));
}

TEST_F(FormStorageTest, FailuresAreReportedWithTheFileName)
{
    Form f;
    FormStorage fs = storeFor(f);
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(path()));
    QString error;
    EXPECT_FALSE(fs.restore(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("state.ini")));
    EXPECT_TRUE(error.endsWith(QStringLiteral("\nUstawienia nie zostaną zapisane.")));
    // Said once: saving leaves the folder as it is without another word.
    error = QStringLiteral("x");
    // The preset text shows that the store empties the string when it has nothing new to say.
    EXPECT_FALSE(fs.save(&error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(fs.hasSaved());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    // Saving without a restore before it says why, naming the file, once.
    FormStorage other = storeFor(f);
    // What has been said is remembered by each store: this one reports the same folder again, then
    // falls silent at its second save.
    EXPECT_FALSE(other.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("state.ini")));
    EXPECT_FALSE(other.save(&error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(FormStorageTest, AControlGoneBeforeSavingIsLeftOut)
{
    Form f;
    FormStorage fs = storeFor(f);
    f.edName->setText(QStringLiteral("x"));
    // The control is deleted after it was registered, so both the save and the later restore have
    // to pass over it without touching it.
    delete f.cbList;
    f.cbList = nullptr;
    ASSERT_TRUE(fs.save());
    EXPECT_FALSE(ini().valueExists(QStringLiteral("TForm"), QStringLiteral("cbList_ItemIndex")));
    EXPECT_EQ(ini().readString(QStringLiteral("TForm"), QStringLiteral("edName_Text")), QStringLiteral("x"));
    EXPECT_TRUE(fs.restore());
}

TEST(FindControl, NamesAreComparedWithoutCase)
{
    QWidget root;
    auto *e = new QLineEdit(&root);
    e->setObjectName(QStringLiteral("edS3FTPDir"));
    EXPECT_EQ(findControl(&root, QStringLiteral("EDS3ftpdir")), e);
    EXPECT_EQ(findControl(&root, QStringLiteral("edS4FTPDir")), nullptr);
    // An empty name finds nothing, although the root itself has no name and would compare equal to
    // it.
    EXPECT_EQ(findControl(&root, QString()), nullptr);
    EXPECT_EQ(findControl(nullptr, QStringLiteral("x")), nullptr);
}

} // namespace
