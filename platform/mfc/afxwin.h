// The framework subset the program's windows are written in: application, windows with message maps,
// dialogs with data exchange, drawing classes, points and rectangles, strings, buttons, image lists
// and menus. See platform/README.md ("Framework subset").
#pragma once

#include "platform/mfc/application.h"
#include "platform/mfc/buttons.h"
#include "platform/mfc/control_wrappers.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/gdi_classes.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/object.h"
#include "platform/mfc/window.h"
