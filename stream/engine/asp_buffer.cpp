/*
 * Forwards calls to the owned ring and answers 0 throughout, so the ring's own results reach
 * callers only through the out parameters.
 */
#include "stream/engine/asp_buffer.h"

int CAspBuffer::FreeStorage()
{
    ring_.FreeStorage();
    return 0;
}

int CAspBuffer::Read(uint32_t length, int* got, void* data)
{
    const int result = ring_.Read(data, length);
    if (got)
        *got = result;
    return 0;
}

int CAspBuffer::Write(uint32_t length, int* written, const void* data)
{
    // A count of 0 covers an end mark as well as a write the ring did not take.
    const int result = ring_.Write(data, length);
    if (written)
        *written = result;
    return 0;
}

int CAspBuffer::Reset()
{
    ring_.Reset();
    return 0;
}

int CAspBuffer::GetDataSize(int* out) const
{
    *out = static_cast<int>(ring_.GetDataSize());
    return 0;
}

int CAspBuffer::GetFreeSize(int* out) const
{
    *out = static_cast<int>(ring_.GetFreeSize());
    return 0;
}
