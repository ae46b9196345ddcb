/*
 * Fills a box with thirty-one tick boxes in five columns and checks that a tick made from code
 * signals once with the item's index, and that replacing or clearing the items leaves nothing of
 * the old list.
 */
#include "kxcfg/widgets/check_list_box.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

TEST(CheckListBox, ItemsTickAndReplace)
{
    CheckListBox box;
    box.setColumns(5);
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    box.setItems(days);
    QSignalSpy spy(&box, &CheckListBox::itemCheckChanged);
    box.setChecked(30, true);
    EXPECT_TRUE(box.isChecked(30));
    EXPECT_FALSE(box.isChecked(0));
    // Day 31 sits at index 30, so 31 is one past the end and reads as unticked.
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
