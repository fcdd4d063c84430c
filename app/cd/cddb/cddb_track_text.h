// The disc-text record of the CDDB client, the CD-TEXT reader, the CD recording dialog and the library
// controller is one type, the drive manager's: a disc is a list of them, element 0 the album, element n
// track n. Texts are code page 932.
#pragma once

#include <vector>

#include "app/cd/drive/cddb_track_text.h"

using CDDBDiscTexts = std::vector<CDDBTrackText>;
