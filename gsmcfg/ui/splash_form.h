#pragma once

#include "gsmcfg/protocol/gsm_records.h"
#include "platform/time_source.h"

#include <QWidget>

class QFrame;
class QLabel;

// The start-up splash: a borderless window on top, centred, closing after 3 s or at a click.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int closeAfterMs = 3000;

    explicit TfrmSplash(gsm::Build build, QWidget *parent = nullptr);

    platform::Timer closeTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void closeTimerTimer();

    QFrame *Panel1;
    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
};
