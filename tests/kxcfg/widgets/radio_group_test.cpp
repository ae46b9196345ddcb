/*
 * Drives a group of radio buttons from code and by mouse, and a list of tick boxes from code, and
 * checks the state they report against the signals they send. A signal spy is attached only after
 * the setup whose signals must not count, so where it is created matters. Positions are compared
 * after show(), once the buttons have been laid out.
 */
#include "kxcfg/widgets/check_list_box.h"
#include "kxcfg/widgets/radio_group.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

QStringList three() { return {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}; }

TEST(RadioGroup, SelectionFromCodeSignalsOnlyAChange)
{
    RadioGroup g(QStringLiteral("t"), three());
    QSignalSpy spy(&g, &RadioGroup::itemIndexChanged);
    EXPECT_EQ(g.itemIndex(), -1);
    g.setItemIndex(1);
    // Choosing the item already chosen must stay silent, so two calls leave one signal.
    g.setItemIndex(1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(g.button(1)->isChecked());
    // Taking the selection away is a change too, hence the second signal, and it leaves no button
    // checked.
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
    // The second click lands on the button already checked and adds no signal.
    QTest::mouseClick(g.button(2), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

TEST(RadioGroup, OutOfRangeIndexesAreBroughtIntoRange)
{
    RadioGroup g(QStringLiteral("t"), three());
    // Above the range the last item is chosen, so 9 becomes 2; below it, -5 becomes -1, no
    // selection. With no items the last index is itself -1.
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
    // An index without an item reads as disabled.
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
    // Index 1 would still be valid among the two new items, yet the selection goes back to -1,
    // without a signal.
    g.setItems({QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(g.itemIndex(), -1);
    EXPECT_EQ(g.items(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(spy.count(), 0);
}

TEST(CheckListBox, ItemsTickAndReplace)
{
    CheckListBox box;
    box.setColumns(5);
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    // 31 items over 5 columns round up to 7 rows, so item 7 is the first of the second column.
    box.setItems(days);
    QSignalSpy spy(&box, &CheckListBox::itemCheckChanged);
    box.setChecked(30, true);
    EXPECT_TRUE(box.isChecked(30));
    EXPECT_FALSE(box.isChecked(0));
    EXPECT_FALSE(box.isChecked(31));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 30);

    box.show();
    EXPECT_EQ(box.box(0)->x(), box.box(6)->x()); // seven rows a column
    EXPECT_LT(box.box(0)->x(), box.box(7)->x());

    box.setItems({QStringLiteral("Poniedziałek")});
    EXPECT_EQ(box.count(), 1);
    EXPECT_FALSE(box.isChecked(0));
    box.clear();
    EXPECT_EQ(box.count(), 0);
}

} // namespace
