// The factory exports of the stream processor, by the ordinals of its export table.
#pragma once

#include "asp_byte_buffer.h"
#include "asp_operation.h"

extern "C" {
// C linkage gives each factory its plain name, and hidden visibility keeps it out of the module's
// dynamic symbols, so only code linked into the same module can call it by name.
__attribute__((visibility("hidden"))) HRESULT CAspZovAacPlayer_CoCreateInstance(IAspOperation** out);     // 1
__attribute__((visibility("hidden"))) HRESULT CAspAudioCDRipper_CoCreateInstance(IAspOperation** out);    // 2
__attribute__((visibility("hidden"))) HRESULT CAspMp3Converter_CoCreateInstance(IAspOperation** out);     // 3
__attribute__((visibility("hidden"))) HRESULT CAspAudioCDPlayer_CoCreateInstance(IAspOperation** out);    // 4
// The one factory that hands out an IAspByteBuffer instead of an IAspOperation, so its result does
// not fit where a player or converter is expected. The ordinals step from 4 to 6 here.
__attribute__((visibility("hidden"))) HRESULT CAspByteBuffer_CoCreateInstance(IAspByteBuffer** out);      // 6
__attribute__((visibility("hidden"))) HRESULT CAspSdCardPlayer_CoCreateInstance(IAspOperation** out);     // 7
__attribute__((visibility("hidden"))) HRESULT CAspMp3Importer_CoCreateInstance(IAspOperation** out);      // 8
__attribute__((visibility("hidden"))) HRESULT CAspWaveConverter_CoCreateInstance(IAspOperation** out);    // 9
__attribute__((visibility("hidden"))) HRESULT CAspZovMp3Player_CoCreateInstance(IAspOperation** out);     // 10
__attribute__((visibility("hidden"))) HRESULT CAspPushPlayer_CoCreateInstance(IAspOperation** out);       // 11
}
