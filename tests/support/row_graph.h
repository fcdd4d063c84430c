// A graph over rows a test or harness lays out itself, which hands every unit the caller's whole parameter
// list: the caller speaks to the units by the units' own ids.
#pragma once

#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/stream_graph.h"

namespace test_support {

// The callbacks of a run: `event` is set when the graph finished or reported an error; the errors are
// kept in order.
struct RunDone {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::mutex lock;
    std::vector<int> errors;
    ~RunDone() { CloseHandle(event); }
    static void Status(int code, const void*, intptr_t user)
    {
        if (code == kAspuStatusFinished)
            SetEvent(reinterpret_cast<RunDone*>(user)->event);
    }
    static void Error(int code, const char*, intptr_t user)
    {
        auto* self = reinterpret_cast<RunDone*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->errors.push_back(code);
        SetEvent(self->event);
    }
};

class RowGraph : public StreamGraph {
public:
    explicit RowGraph(const GraphTemplateRow* rows) : StreamGraph(rows) {}
    int SetParam(int count, const int ids[], void* values[]) override
    {
        for (int row = 0; row < UnitCount(); ++row)
            SetUnitParams(row, count, ids, values);
        return 0;
    }

    // One run: opens, sets, starts, waits until `finished` is set (by the caller's callbacks, which are
    // attached here), then ends and closes. False when Open or Start failed or the wait timed out.
    bool Run(AspuStatusCallback status, AspuErrorCallback error, intptr_t context, HANDLE finished, int count,
             const int ids[], void* values[], DWORD timeoutMs = INFINITE)
    {
        SetStatusCallback(status, context);
        SetErrCallback(error, context);
        bool ok = Open() == 0;
        if (ok) {
            SetParam(count, ids, values);
            ok = Start() == 0 && WaitForSingleObject(finished, timeoutMs) == WAIT_OBJECT_0;
            End();
        }
        Close();
        return ok;
    }
};

}  // namespace test_support
