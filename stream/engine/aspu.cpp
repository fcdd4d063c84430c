/*
 * Holds what the units have in common: the two callbacks, the buffer lists and the debug trace. A
 * unit's reports pass through ReportStatus or ReportError to the stored callback, on the calling
 * thread, and vanish when none is set. Callbacks and buffers belong to the owner; only pointers
 * are kept.
 */
#include "stream/engine/aspu.h"

#include <cstdio>
#include <string>

#include "platform/win32.h"

AspuErrorText::AspuErrorText(int type, int detail) { std::snprintf(text, sizeof(text), "(%d,%d) \n", type, detail); }

int CAspu::SetErrCallback(AspuErrorCallback callback, intptr_t user)
{
    Trace("SetErrCallback");
    // Stored before the atomic pointer, so a thread that loads the new callback also sees its user
    // value.
    errorUser_ = user;
    errorCallback_.store(callback);
    return 0;
}

int CAspu::SetStatusCallback(AspuStatusCallback callback, intptr_t user)
{
    Trace("SetStatusCallback");
    statusUser_ = user;
    statusCallback_.store(callback);
    return 0;
}

int CAspu::SetEffects(const int*, int, int, int) { return 0; }

int CAspu::EnableEffects(int) { return 0; }

int CAspu::AddInput(CAspBuffer* buffer)
{
    // Slot 0 is what Input() returns; a fifth buffer gets -1.
    if (inputCount_ >= kMaxBuffers)
        return -1;
    inputs_[inputCount_++] = buffer;
    return 0;
}

int CAspu::AddOutput(CAspBuffer* buffer)
{
    if (outputCount_ >= kMaxBuffers)
        return -1;
    outputs_[outputCount_++] = buffer;
    return 0;
}

void CAspu::DetachCallbacks()
{
    statusCallback_.store(nullptr);
    errorCallback_.store(nullptr);
}

void CAspu::ReportStatus(int code, const void* value) const
{
    // One load serves test and call, since DetachCallbacks may clear the pointer in between.
    if (const AspuStatusCallback callback = statusCallback_.load())
        callback(code, value, statusUser_);
}

void CAspu::ReportError(int code, int detail) const
{
    const AspuErrorCallback callback = errorCallback_.load();
    if (!callback)
        return;
    // Lives on this stack frame, so a callback must copy the text to keep it.
    const AspuErrorText text(Type(), detail);
    callback(code, text.text, errorUser_);
}

void CAspu::ReportStreamError(int detail1000, int code, int detail) const
{
    ReportError(kAspuErrorStreamStop, detail1000);
    ReportError(code, detail);
}

void CAspu::Trace(const char* operation) const
{
    const std::string line = std::string(ClassName()) + " ASPU " + operation + "\n";
    OutputDebugStringA(line.c_str());
}
