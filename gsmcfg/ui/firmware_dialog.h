#pragma once

#include "gsmcfg/protocol/gsm_records.h"

#include <QDialog>

#include <array>
#include <functional>

class QPushButton;
namespace platform {
class RadioGroup;
}

// "Wybierz wersję modułu": asked before every save of a configuration file in XJGSMCfg, so that
// the file gets the record layout of the module's firmware (01.02 or 01.03). KX1KX3Cfg has one
// layout; its dialog offers "12.00" and is never shown. The dialog has no way out but "Dalej".
class TfrmFW : public QDialog
{
    Q_OBJECT
public:
    // chosen receives the firmware number of the choice (102 or 103) when "Dalej" is pressed.
    TfrmFW(gsm::Build build, std::function<void(int)> chosen, QWidget *parent = nullptr);

    platform::RadioGroup *rgFW;
    QPushButton *btnNext;

    void btnNextClick();

    // The Motif window-manager hints the dialog sets under X11 (flags, functions, decorations,
    // input mode, status): the window may be moved, nothing else; a border and a title, no
    // menu and no minimise, maximise or close button. Qt alone cannot say "no buttons": a
    // window without any of its button hints is offered every function by the window manager.
    static std::array<quint32, 5> motifHints();

public slots:
    void reject() override; // neither Escape nor the window manager closes it

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fixSize();
    void applyWindowManagerHints();

private:
    const gsm::Build m_build;
    std::function<void(int)> m_chosen;
};
