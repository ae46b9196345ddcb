#pragma once

#include "gsm_records.h"

#include <QDialog>

#include <functional>

class QPushButton;
class RadioGroup;

// "Wybierz wersję modułu": asked before every save of a configuration file in XJGSMCfg, so that
// the file gets the record layout of the module's firmware (01.02 or 01.03). KX1KX3Cfg has one
// layout; its dialog offers "12.00" and is never shown. The dialog has no way out but "Dalej".
class TfrmFW : public QDialog
{
    Q_OBJECT
public:
    // chosen receives the firmware number of the choice (102 or 103) when "Dalej" is pressed.
    TfrmFW(gsm::Build build, std::function<void(int)> chosen, QWidget *parent = nullptr);

    RadioGroup *rgFW;
    QPushButton *btnNext;

    void btnNextClick();

public slots:
    void reject() override; // neither Escape nor the window manager closes it

protected:
    void showEvent(QShowEvent *event) override;

private:
    const gsm::Build m_build;
    std::function<void(int)> m_chosen;
};
