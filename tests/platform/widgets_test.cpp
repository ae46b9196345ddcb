#include "platform/dialogs.h"
#include "platform/widgets/close_gate.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/return_key.h"
#include "platform/widgets/serial_port_picker.h"
#include "platform/widgets/widget_lists.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <QScreen>

#include <gtest/gtest.h>

#include <deque>
#include <utility>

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

// The window shown and made the active one, taking the keys.
bool shownActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed where the focus is; where the focus is then.
QWidget *press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
    return QApplication::focusWidget();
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

// A field, the group and a button in a window that has the keyboard: Tab into the group lands on
// the selected item, whichever it is and however it became selected; the arrows move the choice.
TEST(RadioGroup, TheKeyboardReachesTheGroupOnItsSelectedItem)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *g = new RadioGroup(QStringLiteral("t"), three(), &window);
    auto *after = new QPushButton(QStringLiteral("Dalej"), &window);
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *w : std::initializer_list<QWidget *>{before, g, after})
        layout->addWidget(w);
    ASSERT_TRUE(shownActive(window));
    // Into the group from the field before it, and from the button after it.
    const auto tabsIn = [&](int item) {
        before->setFocus();
        EXPECT_EQ(press(Qt::Key_Tab), g->button(item)) << "Tab, expected item " << item;
        EXPECT_EQ(press(Qt::Key_Tab), after) << "out of the group after item " << item;
        EXPECT_EQ(press(Qt::Key_Backtab), g->button(item)) << "Shift+Tab, expected item " << item;
    };

    g->setItemIndex(2); // from code, before the group ever had the focus
    tabsIn(2);
    // Up moves the choice and the focus together; Tab comes back to it.
    EXPECT_EQ(press(Qt::Key_Up), g->button(1));
    EXPECT_EQ(g->itemIndex(), 1);
    tabsIn(1);
    // A click elsewhere in the group, and a choice made from code while the focus is away.
    QTest::mouseClick(g->button(0), Qt::LeftButton, {}, QPoint(8, g->button(0)->height() / 2)); // its circle
    EXPECT_EQ(g->itemIndex(), 0);
    tabsIn(0);
    g->setItemIndex(2);
    tabsIn(2);
    // The whole group disabled for a while, and the choice changed meanwhile.
    g->setEnabled(false);
    g->setItemIndex(1);
    g->setEnabled(true);
    tabsIn(1);
    // The selected item disabled, or none selected: the first item that can take the focus.
    g->setItemEnabled(1, false);
    tabsIn(0);
    g->setItemEnabled(1, true);
    g->setItemIndex(-1);
    tabsIn(0);
    g->setItemEnabled(0, false);
    tabsIn(1);
}

// Radio buttons that make one choice outside a group, a field between them (as "USB" and "GPRS"):
// Tab lands on the checked one, however it became checked, and not on the one that had the focus
// last; on the first enabled one when the checked one is disabled.
TEST(RadioGroup, LooseButtonsAreReachedOnTheCheckedOne)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *usb = new QRadioButton(QStringLiteral("USB"), &window);
    auto *port = new QLineEdit(&window);
    auto *gprs = new QRadioButton(QStringLiteral("GPRS"), &window);
    auto *after = new QPushButton(QStringLiteral("Dalej"), &window);
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *w : std::initializer_list<QWidget *>{before, usb, port, gprs, after})
        layout->addWidget(w);
    usb->setChecked(true);
    keepTabStopOnChecked({usb, gprs});
    ASSERT_TRUE(shownActive(window));

    before->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab), usb);
    // Chosen from code (the settings, a read) while the focus is elsewhere.
    gprs->setChecked(true);
    before->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab), port);
    EXPECT_EQ(press(Qt::Key_Tab), gprs);
    EXPECT_EQ(press(Qt::Key_Space), gprs);
    EXPECT_TRUE(gprs->isChecked());
    EXPECT_EQ(press(Qt::Key_Tab), after);
    EXPECT_EQ(press(Qt::Key_Backtab), gprs);
    // The checked one disabled: the other takes the keyboard.
    gprs->setEnabled(false);
    before->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab), usb);
    gprs->setEnabled(true);
    before->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab), port);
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

// The first control that takes what is typed, in tab order: a read-only field, a label, a hidden or
// disabled control and one of another window that belongs to this one are passed over.
TEST(WidgetLists, TheFirstControlTakingKeysPassesOverWhatTakesNone)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *serial = new QLineEdit(&window);
    serial->setReadOnly(true);
    auto *spin = new QSpinBox(&window);
    spin->setReadOnly(true);
    auto *hidden = new QLineEdit(&window);
    hidden->hide();
    auto *disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    auto *clickOnly = new QLineEdit(&window);
    clickOnly->setFocusPolicy(Qt::ClickFocus);
    auto *viewer = new QDialog(&window);
    auto *viewerField = new QLineEdit(viewer);
    auto *name = new QLineEdit(&window);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    for (QWidget *w :
         {static_cast<QWidget *>(serial), static_cast<QWidget *>(spin), static_cast<QWidget *>(hidden),
          static_cast<QWidget *>(disabled), static_cast<QWidget *>(clickOnly), static_cast<QWidget *>(name),
          static_cast<QWidget *>(button)})
        layout->addWidget(w);
    ASSERT_NE(viewerField, nullptr);
    EXPECT_EQ(firstControlTakingKeys(&window), name);
    name->setReadOnly(true);
    EXPECT_EQ(firstControlTakingKeys(&window), button);
    button->setEnabled(false);
    EXPECT_EQ(firstControlTakingKeys(&window), nullptr);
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

// Where a window goes on a laptop's screen and an office monitor's, beside each other, the
// technician's panel taking the bottom of the laptop's: over its owner, and always whole within the
// screen's available area.
TEST(WidgetLists, AWindowIsPlacedOverItsOwnerWholeOnItsScreen)
{
    const QRect laptop(0, 0, 1366, 768 - 30);
    const QRect monitor(1366, 0, 1600, 1000);
    const struct
    {
        const char *label;
        QSize frame;
        QPoint ownerCentre;
        QRect area;
        QRect place;
    } rows[] = {
        {"centred over its owner",
         {792, 358},
         {800, 500},
         monitor.translated(-1366, 0),
         {405, 322, 792, 358}},
        {"owner at the bottom right",
         {792, 358},
         {1450, 900},
         monitor.translated(-1366, 0),
         {808, 642, 792, 358}},
        {"owner at the bottom right of the right screen",
         {792, 358},
         {2900, 950},
         monitor,
         {2174, 642, 792, 358}},
        {"owner at the bottom right of the laptop", {792, 358}, {1300, 700}, laptop, {574, 380, 792, 358}},
        {"owner partly off the top left", {400, 300}, {-50, -20}, laptop, {0, 0, 400, 300}},
        {"larger than the screen", {1400, 900}, {683, 369}, laptop, {0, 0, 1366, 738}},
        {"taller than the screen only", {600, 900}, {1300, 700}, laptop, {766, 0, 600, 738}},
        {"larger than the right screen", {1700, 1100}, {2000, 500}, monitor, monitor},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const QRect place = placeWhole(row.frame, row.ownerCentre, row.area);
        EXPECT_EQ(place, row.place);
        EXPECT_TRUE(row.area.contains(place));
    }
}

// A real window larger than the screen, its owner at the screen's bottom right: shown through the
// one placement, it comes up whole on the screen, made smaller, its contents laid out in the room.
TEST(WidgetLists, AWindowLargerThanTheScreenComesUpWholeAndSmaller)
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    const QRect area = main.screen()->availableGeometry();
    main.move(area.bottomRight() - QPoint(150, 100));
    QWidget viewer(&main, Qt::Window);
    auto *layout = new QVBoxLayout(&viewer);
    auto *list = new QListWidget;
    for (int i = 0; i < 200; ++i)
        list->addItem(QStringLiteral("wiersz %1").arg(i));
    layout->addWidget(list);
    viewer.resize(area.size() + QSize(300, 200));
    showOverOwner(&viewer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_TRUE(area.contains(viewer.frameGeometry()))
        << viewer.frameGeometry().x() << ',' << viewer.frameGeometry().y() << ' '
        << viewer.frameGeometry().width() << 'x' << viewer.frameGeometry().height();
    EXPECT_LE(viewer.width(), area.width());
    EXPECT_LE(viewer.height(), area.height());
    EXPECT_TRUE(viewer.rect().contains(list->geometry()));
    EXPECT_TRUE(list->verticalScrollBar()->isVisible()); // what does not fit scrolls
}

} // namespace

// Return and the keypad's Enter press the focused button of a window as Space does; Return meant
// for an edit field, a spin box or a check box presses nothing and changes nothing it did not
// change before; a box (QDialog) keeps Qt's own rule, its focused button pressed once.
TEST(ReturnKey, PressesTheFocusedButtonOfAWindowAndNothingElse)
{
    const ReturnPressesFocusedButton returnKey;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *start = new QPushButton(QStringLiteral("Rozpocznij"));
    auto *edit = new QLineEdit;
    auto *spin = new QSpinBox;
    auto *check = new QCheckBox(QStringLiteral("Twórz raport z programowania"));
    for (QWidget *w : std::initializer_list<QWidget *>{start, edit, spin, check})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int pressed = 0;
    QObject::connect(start, &QPushButton::clicked, [&pressed] { ++pressed; });
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    spin->setValue(5);

    const struct
    {
        const char *label;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pressed; // times "Rozpocznij" is pressed
    } rows[] = {
        {"Return on the button", start, Qt::Key_Return, Qt::NoModifier, 1},
        {"the keypad's Enter on the button", start, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space on the button, as before", start, Qt::Key_Space, Qt::NoModifier, 1},
        {"Shift+Return on the button is another key", start, Qt::Key_Return, Qt::ShiftModifier, 0},
        {"Return in the edit field", edit, Qt::Key_Return, Qt::NoModifier, 0},
        {"Return in the spin box", spin, Qt::Key_Return, Qt::NoModifier, 0},
        {"Return on the check box", check, Qt::Key_Return, Qt::NoModifier, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        pressed = 0;
        row.focus->setFocus();
        ASSERT_TRUE(row.focus->hasFocus());
        QTest::keyClick(row.focus, row.key, row.modifiers);
        EXPECT_EQ(pressed, row.pressed);
    }
    // The edit field still tells its Return, the check box and the spin box keep their state.
    EXPECT_EQ(returned.count(), 1);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(spin->value(), 5);
    // A button without the focus is not pressed by a Return sent to it.
    edit->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);

    // A box presses its focused button once, by its own rule.
    QDialog box(&window);
    auto *boxLayout = new QVBoxLayout(&box);
    auto *yes = new QPushButton(QStringLiteral("Tak"));
    auto *no = new QPushButton(QStringLiteral("Nie"));
    boxLayout->addWidget(yes);
    boxLayout->addWidget(no);
    int yesPressed = 0;
    int noPressed = 0;
    QObject::connect(yes, &QPushButton::clicked, [&yesPressed] { ++yesPressed; });
    QObject::connect(no, &QPushButton::clicked, [&noPressed] { ++noPressed; });
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    no->setFocus();
    QTest::keyClick(no, Qt::Key_Return);
    EXPECT_EQ(noPressed, 1);
    EXPECT_EQ(yesPressed, 0);
}

namespace {

// A window whose close asks first, as the configurators' main windows do; a close of the window
// system comes while the question is open (the recorder answers it at once, so the box blocks
// nothing: as the moment after a box has gone, its turn not yet ended).
class AskingWindow : public QWidget
{
public:
    explicit AskingWindow(bool gated)
    {
        if (gated)
            new CloseGate(this);
    }
    int asked = 0;

    // The close the window system delivers (a window manager's, the launcher's): to the window's
    // QWindow, which hands it on to the widget.
    void closeByWindowSystem()
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(windowHandle(), &event);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++asked;
        if (dialogs().message(QStringLiteral("Czy zamknąć okno?"), MsgKind::Confirmation, mbYes | mbNo, {},
                              mbNo) != mrYes)
            event->ignore();
    }
};

TEST(CloseGate, ACloseThatComesWhileTheCloseQuestionIsOpenIsAskedAgainNeverTaken)
{
    struct Case
    {
        const char *what;
        std::deque<int> answers;
        bool closed;
        int asked;
    };
    const Case cases[] = {
        // Told to stay: the close that came meanwhile asks again, and is told to stay too.
        {"stay, stay", {mrNo, mrNo}, false, 2},
        {"stay, then close", {mrNo, mrYes}, true, 2},
        // Told to close: the window goes, and the close that came meanwhile asks nothing.
        {"close", {mrYes}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AskingWindow window(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        DialogRecorder recorder;
        recorder.messageAnswers = c.answers;
        bool sent = false;
        recorder.onEntry = [&](const DialogRecorder::Entry &) {
            if (!std::exchange(sent, true))
                window.closeByWindowSystem();
        };
        window.closeByWindowSystem();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isVisible(), !c.closed);
        EXPECT_EQ(window.asked, c.asked);
        EXPECT_NE(window.windowHandle(), nullptr);
    }
}

// Without the gate the toolkit takes that close unasked: the window is gone, though its user was
// told it stays.
TEST(CloseGate, WithoutItTheToolkitTakesTheCloseUnasked)
{
    AskingWindow window(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DialogRecorder recorder;
    recorder.messageAnswers = {mrNo};
    bool sent = false;
    recorder.onEntry = [&](const DialogRecorder::Entry &) {
        if (!std::exchange(sent, true))
            window.closeByWindowSystem();
    };
    window.closeByWindowSystem();
    EXPECT_EQ(window.asked, 1);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
