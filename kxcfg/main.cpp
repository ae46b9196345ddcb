#include "kxcfg/ui/tfrm_gprs1.h"

#include "platform/toolkit_settings.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"
#include "platform/widgets/return_key.h"
#include "platform/widgets/window_focus.h"

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    // The launcher finds the window by its X11 class, which Qt takes from the application name;
    // it must be set before the first window exists.
    QCoreApplication::setApplicationName(QStringLiteral("TfrmGPRS1"));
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
    // Numbers and dates shown to the user follow the user's own locale.
    QLocale::setDefault(QLocale::system());
    // One style everywhere, so that the fixed-size window looks the same on every desktop.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    kxcfg::TfrmGPRS1 window;
    window.show();
    return app.exec();
}
