#pragma once

// Whether a window manager runs on the display (one that follows the desktop conventions names
// its check window on the root window).
bool windowManagerRunning();
