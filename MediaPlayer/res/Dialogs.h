#pragma once

#include "platform/Dialog.h"

// Dialog template 103: the About box.
const platform::DialogTemplate& aboutTemplate();
// Dialog template 134: the control bar, a child dialog of the main window.
const platform::DialogTemplate& playBarTemplate();
