#pragma once

#include "gsmcfg/ui/firmware_dialog.h"
#include "platform/widgets/radio_group.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QTest>

// Answers the firmware-version dialog (which XJGSMCFG shows before it saves a configuration file)
// with one of its items whenever it shows.
class FirmwareAnswer : public QObject
{
public:
    FirmwareAnswer(TfrmFW &dialog, int item) : m_item(item) { dialog.installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            auto *d = static_cast<TfrmFW *>(watched);
            QMetaObject::invokeMethod(
                d,
                [d, item = m_item]() {
                    d->rgFW->setItemIndex(item);
                    QTest::mouseClick(d->btnNext, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int m_item;
};
