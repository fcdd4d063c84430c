// The count of the module's live objects (stream operations and byte buffers), and the registry of the
// engines the operation classes have made. When the count falls back to 0, every engine is ended, closed
// and deleted; the next use builds a new one.
#pragma once

#include <cstdint>

namespace asp {

// One class's process-wide engine; destroying it ends and deletes the engine.
class EngineHolder {
public:
    virtual ~EngineHolder() = default;
    virtual void Destroy(intptr_t value) = 0;
};

int32_t LockModule();
int32_t UnlockModule();
void RegisterEngineHolder(EngineHolder* holder, intptr_t value);

}  // namespace asp
