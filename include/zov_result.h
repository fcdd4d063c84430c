// Result codes of the content library core (32-bit signed; 0 is success). The OLE codes it also uses
// (E_NOTIMPL, E_FAIL, E_INVALIDARG, E_OUTOFMEMORY) come from platform/ole/ole.h.
#pragma once

#include "platform/ole/ole.h"
#include "platform/types.h"

constexpr HRESULT kZovImportNotStarted = 1;           // a file import or rip did not start
constexpr HRESULT kZovNoSequenceFits = 22;            // no page sequence fits the place
constexpr HRESULT kZovOutOfRange = 87;                // a position or selector is out of range
constexpr HRESULT kZovDeviceLayerClosed = 101;        // the card device layer is not open
constexpr HRESULT kZovBusy = static_cast<HRESULT>(0xA0000003u);        // playing, paused or running
constexpr HRESULT kZovNotCurrent = static_cast<HRESULT>(0xA0000004u);  // not the current title or track
constexpr HRESULT kZovRefusedForKind = static_cast<HRESULT>(0xA0000005u);  // refused for this kind of content

// A WAVE format the converter cannot read, refused before an import starts. The numbers are the import
// check's, so that a caller shows the check's own text for each.
constexpr HRESULT kZovWaveNotPcm = 200;
constexpr HRESULT kZovWaveNotStereo = 201;
constexpr HRESULT kZovWaveNot16Bit = 202;
constexpr HRESULT kZovWaveSamplingRate = 203;
