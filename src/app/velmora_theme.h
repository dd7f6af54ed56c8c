#pragma once

#include "widgets/kit/palette.h"

class QApplication;

namespace velmora::theme {

// The program's dark palette for everything the panels do not colour themselves.
void applyDarkTheme(QApplication& application);

}  // namespace velmora::theme
