// The options the stand-in control holds, with the values of a fresh installation.
#pragma once

#include <string>

#include "platform/types.h"

namespace cddb_standin {

struct StandInOptions {
    std::u16string languageId = u"1";
    std::u16string localFolder;
    std::u16string proxyServer;
    std::u16string proxyUserName;
    std::u16string proxyPassword;
    LONG localSizeMB = 20;
    LONG proxyPort = 0;
    LONG timeoutMs = 60000;
    LONG lookupFlags = 0;
    LONG progressEvents = 1;
};

}  // namespace cddb_standin
