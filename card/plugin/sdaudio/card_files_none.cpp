// Built when the platform layer offers no file calls: the management information then has no system
// files and loads only through files handed to it.
#include "card/plugin/sdaudio/card_files.h"

namespace sdaudio {

CardFiles* SystemCardFiles() { return nullptr; }

} // namespace sdaudio
