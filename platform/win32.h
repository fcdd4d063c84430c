// The umbrella header of the platform layer: the Win32 vocabulary the system uses. Each service adds
// its header here.
#pragma once

#include "platform/types.h"

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/wait.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/sync.h"

#include "platform/text/codepage.h"
#include "platform/debug/debug.h"

#include "platform/files/volume.h"
#include "platform/files/devices.h"
#include "platform/files/files.h"
#include "platform/files/change_notify.h"
#include "platform/files/mapping.h"
#include "platform/drives/drives.h"
#include "platform/drives/paths.h"
#include "platform/scsi/pass_through.h"
#include "platform/aspi/aspi.h"
#include "platform/fat/card_drive.h"

#include "platform/ole/ole.h"
#include "platform/ole/com.h"
#include "platform/loader/loader.h"
#include "platform/mmio/mmio.h"
#include "platform/mci/mci.h"
#include "platform/wave/wave.h"

#include "platform/user/user.h"
#include "platform/timers/timers.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/input/ime.h"
#include "platform/resources/resources.h"
#include "platform/controls/controls.h"
#include "platform/controls/common_controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/shell/shell.h"
#include "platform/present/present.h"
#include "platform/registry/registry.h"
#include "platform/registry/profile.h"
#include "platform/service/service.h"
