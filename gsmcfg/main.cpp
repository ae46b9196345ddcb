// The GSM configurator program; the build (QV-1/JQ-3 or VA-1/ZO-3) is chosen when compiling.
#include "gsmcfg/protocol/gsm_log.h"
#include "gsmcfg/protocol/kept_write.h"
#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/splash_form.h"
#include "gsmcfg/ui/unfinished_write.h"

#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/toolkit_settings.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"
#include "platform/widgets/return_key.h"
#include "platform/widgets/window_focus.h"

#include <QApplication>

#if defined(GSMCFG_BUILD_KX)
constexpr gsm::Build kBuild = gsm::Build::KX;
#define GSMCFG_FORM gsm::TfrmKX1KX3
#else
constexpr gsm::Build kBuild = gsm::Build::XJ;
#define GSMCFG_FORM gsm::TfrmQV1JQ3GSM
#endif

int main(int argc, char **argv)
{
    // The launcher finds the window by its X11 class, which Qt takes from the application name.
    QCoreApplication::setApplicationName(kBuild == gsm::Build::KX ? QStringLiteral("TfrmKX1KX3")
                                                                  : QStringLiteral("TfrmQV1JQ3GSM"));
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs speak Polish like the rest of the window.
    const platform::PolishQtTexts qtTexts;
    platform::QtDialogs::installAsDefault();
    // What the toolkit's file dialogs remember stays beside the program, not in the home folder.
    platform::keepToolkitSettingsBesideProgram();
    // Docked in the launcher, the control with the keyboard focus is named for the launcher to show.
    platform::nameFocusedControl();
    // Return presses the focused button, as Space does.
    const platform::ReturnPressesFocusedButton returnKey;
    // Every message box names the program, also those shown while the window is being made.
    platform::setProgramTitle(gsm::GsmMainForm::captionOf(kBuild));
    // Every secondary window and box names the program ("XJGSMCFG – Log zdarzeń").
    platform::setProgramShortName(gsm::programShortNameOf(kBuild));
    // What the parts shared with the other programs log goes to the program's daily log.
    platform::setProgramLog(
        [](const QString &tag, const QString &text) { gsm::writeGsmLog(kBuild, tag, text); });
    GSMCFG_FORM form;
    TfrmSplash splash(kBuild);
    form.show();
    splash.show();
    splash.raise();
    // Kept values that cannot be used are said once the splash screen has gone.
    form.unfinishedWrite().review([&form, &splash] { return form.isVisible() && !splash.isVisible(); });
    return app.exec();
}
