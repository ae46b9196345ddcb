#include "launcher/toolbox_form.h"

#include "platform/toolkit_settings.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/qt_translations.h"
#include "platform/widgets/return_key.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The configurators' windows are docked through X11; on a Wayland desktop the launcher and
    // the configurators it starts (they inherit the setting) go through XWayland. Without any
    // X server they still start, on Wayland, only undocked.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    QCoreApplication::setApplicationName(QStringLiteral("PRVB"));
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs speak Polish like the rest of the window.
    const platform::PolishQtTexts qtTexts;
    platform::QtDialogs::installAsDefault();
    // What the toolkit's file dialogs remember stays beside the program, not in the home folder.
    platform::keepToolkitSettingsBesideProgram();
    // Return presses the focused button, as Space does.
    const platform::ReturnPressesFocusedButton returnKey;
    TfrmToolbox form;
    form.showMaximized();
    return app.exec();
}
