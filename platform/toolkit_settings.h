#pragma once

#include <QString>

namespace platform {

// The toolkit keeps settings of its own in "QtProject.conf": what its file dialogs remember (the
// folders visited, their "Ostatnie miejsca", the places on their side, their view and columns).
// The programs keep that file beside the program too, in the folder "Ustawienia Qt" there, and
// never in the user's home folder. The folder is the program's own: made for its owner alone,
// opened once as the program starts without following a link in its place, checked through that
// descriptor (the user's, closed to others) and held open for the run; the toolkit reaches it
// through the descriptor (/proc/self/fd/N), so that its name swapped later leads the toolkit
// nowhere else, and in a folder only its owner can change nobody else can put a link in the
// file's place. Where that cannot be (anything but a folder of the user's in the folder's place,
// a link included; a link or anything but a regular file in the place of the file or of its lock
// file; a folder that cannot be made), the toolkit's settings are kept nowhere: its dialogs
// remember nothing from one run to the next.
// Called once as a program starts, once the application object exists. Returns why the settings
// are kept nowhere (said on the standard error too); empty when they are kept.
QString keepToolkitSettingsBesideProgram();

// The folder of the toolkit's settings beside the program.
QString toolkitSettingsFolder();

} // namespace platform
