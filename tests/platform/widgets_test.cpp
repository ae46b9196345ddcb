#include "platform/widgets/radio_group.h"
#include "platform/widgets/serial_port_picker.h"
#include "platform/widgets/widget_lists.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <QScreen>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QStringList three()
{
    return {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
}

SerialPortItem port(const char *device, const char *description = "")
{
    const QString d = QString::fromUtf8(device);
    return {d, d.section(u'/', -1), QString::fromUtf8(description)};
}

TEST(RadioGroup, SelectionFromCodeSignalsOnlyAChange)
{
    RadioGroup g(QStringLiteral("t"), three());
    QSignalSpy spy(&g, &RadioGroup::itemIndexChanged);
    EXPECT_EQ(g.itemIndex(), -1);
    g.setItemIndex(1);
    g.setItemIndex(1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(g.button(1)->isChecked());
    g.setItemIndex(-1);
    EXPECT_EQ(spy.count(), 2);
    for (int i = 0; i < g.count(); ++i)
        EXPECT_FALSE(g.button(i)->isChecked());
}

TEST(RadioGroup, ClickSignalsLikeCode)
{
    RadioGroup g(QStringLiteral("t"), three());
    g.show();
    g.setItemIndex(0);
    QSignalSpy spy(&g, &RadioGroup::itemIndexChanged);
    QTest::mouseClick(g.button(2), Qt::LeftButton);
    EXPECT_EQ(g.itemIndex(), 2);
    QTest::mouseClick(g.button(2), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

TEST(RadioGroup, OutOfRangeIndexesAreBroughtIntoRange)
{
    RadioGroup g(QStringLiteral("t"), three());
    g.setItemIndex(9);
    EXPECT_EQ(g.itemIndex(), 2);
    g.setItemIndex(-5);
    EXPECT_EQ(g.itemIndex(), -1);
    RadioGroup empty;
    empty.setItemIndex(0);
    EXPECT_EQ(empty.itemIndex(), -1);
}

TEST(RadioGroup, DisablingAnItemKeepsTheSelection)
{
    RadioGroup g(QStringLiteral("t"), three());
    g.setItemIndex(2);
    g.setItemEnabled(2, false);
    EXPECT_FALSE(g.isItemEnabled(2));
    EXPECT_EQ(g.itemIndex(), 2);
    g.setItemEnabled(2, true);
    EXPECT_TRUE(g.isItemEnabled(2));
    EXPECT_FALSE(g.isItemEnabled(7));
}

TEST(RadioGroup, ColumnsFillTopToBottom)
{
    RadioGroup g(QStringLiteral("t"),
                 {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                  QStringLiteral("5")},
                 2);
    g.show();
    // Three rows: items 0-2 in the first column, 3-4 in the second.
    EXPECT_EQ(g.button(0)->x(), g.button(2)->x());
    EXPECT_LT(g.button(0)->x(), g.button(3)->x());
    EXPECT_EQ(g.button(0)->y(), g.button(3)->y());
}

TEST(RadioGroup, NewItemsClearTheSelectionSilently)
{
    RadioGroup g(QStringLiteral("t"), three());
    g.setItemIndex(1);
    QSignalSpy spy(&g, &RadioGroup::itemIndexChanged);
    g.setItems({QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(g.itemIndex(), -1);
    EXPECT_EQ(g.items(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(spy.count(), 0);
}

TEST(RadioGroup, ACaptionItemsAndParentMakeOneColumn)
{
    QWidget parent;
    auto *g = new RadioGroup(QStringLiteral("Tryb pracy:"), three(), &parent);
    EXPECT_EQ(g->parentWidget(), &parent);
    EXPECT_EQ(g->title(), QStringLiteral("Tryb pracy:"));
    EXPECT_EQ(g->columns(), 1);
    EXPECT_EQ(g->count(), 3);
    EXPECT_EQ(g->itemIndex(), -1);
}

TEST(SerialPortPicker, DescriptionsInTheItemTextNameTheDeviceBeforeTheDash)
{
    SerialPortPicker picker;
    picker.resetPorts(
        {port("/dev/ttyS0"), port("/dev/ttyUSB0", "FT232R USB UART (FTDI)"), port("/dev/ttyACM0", "  ")});
    ASSERT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(picker.itemText(1), QStringLiteral("/dev/ttyUSB0 - FT232R USB UART (FTDI)"));
    EXPECT_EQ(picker.itemText(2), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(picker.currentIndex(), -1); // none chosen
    EXPECT_EQ(picker.selectedDevice(), QString());
    picker.setCurrentIndex(1);
    EXPECT_EQ(picker.selectedDevice(), QStringLiteral("/dev/ttyUSB0"));
    picker.choose(QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(picker.currentIndex(), 2);
    // A typed device is taken as typed.
    picker.lineEdit()->selectAll();
    QTest::keyClicks(picker.lineEdit(), QStringLiteral("pts/7"));
    EXPECT_EQ(picker.selectedDevice(), QStringLiteral("/dev/pts/7"));
}

TEST(SerialPortPicker, KeepsTheChoiceAcrossARebuildAndTakesATypedPath)
{
    for (const auto descriptions :
         {SerialPortPicker::Descriptions::BesideInList, SerialPortPicker::Descriptions::InItemText}) {
        SerialPortPicker box(nullptr, descriptions);
        EXPECT_TRUE(box.setPorts({port("/dev/ttyS0"), port("/dev/ttyUSB0", "FTDI")}));
        EXPECT_EQ(box.selectedDevice(), QStringLiteral("/dev/ttyS0"));
        box.choose(QStringLiteral("/dev/ttyUSB0"));
        EXPECT_EQ(box.selectedDevice(), QStringLiteral("/dev/ttyUSB0"));
        EXPECT_FALSE(box.setPorts(box.ports()));
        EXPECT_EQ(box.ports()[1].description, QStringLiteral("FTDI"));
        EXPECT_TRUE(box.setPorts({port("/dev/ttyUSB0"), port("/dev/ttyUSB1")}));
        EXPECT_EQ(box.currentIndex(), 0);
        EXPECT_EQ(box.selectedDevice(), QStringLiteral("/dev/ttyUSB0"));
        box.setEditText(QStringLiteral("pts/7"));
        EXPECT_EQ(box.selectedDevice(), QStringLiteral("/dev/pts/7"));
        box.setPorts({port("/dev/ttyACM0")});
        EXPECT_EQ(box.selectedDevice(), QStringLiteral("/dev/pts/7"));
        box.setEditText(QString());
        EXPECT_EQ(box.selectedDevice(), QString());
    }
}

TEST(WidgetLists, ShowAndEnableTogether)
{
    QWidget parent;
    auto *a = new QWidget(&parent);
    auto *b = new QWidget(&parent);
    setShownAndEnabled({a, b}, false);
    EXPECT_TRUE(a->isHidden() && b->isHidden());
    EXPECT_FALSE(a->isEnabled() || b->isEnabled());
    setShown({a}, true);
    setEnabled({b}, true);
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(b->isEnabled());
}

// A viewer the main window owns comes up over the main window, not at the desktop's top left.
TEST(WidgetLists, AWindowThatBelongsToAnotherComesUpOverIt)
{
    QWidget main;
    main.setGeometry(100, 80, 400, 300);
    main.show();
    QWidget viewer(&main, Qt::Window);
    viewer.resize(200, 100);
    showOverOwner(&viewer);
    EXPECT_TRUE(viewer.isVisible());
    // (Its frame is not known before it was first shown.)
    EXPECT_LE((viewer.geometry().center() - main.geometry().center()).manhattanLength(), 8);

    // Shown already: it stays where the technician put it.
    viewer.move(10, 10);
    showOverOwner(&viewer);
    EXPECT_EQ(viewer.pos(), QPoint(10, 10));

    // Shown again after the main window moved: over it again, and within the screen.
    viewer.hide();
    main.move(main.screen()->availableGeometry().bottomRight() - QPoint(250, 150));
    showOverOwner(&viewer);
    EXPECT_TRUE(main.screen()->availableGeometry().contains(viewer.frameGeometry()));
    EXPECT_TRUE(main.geometry().contains(viewer.geometry().center()));
}

} // namespace
