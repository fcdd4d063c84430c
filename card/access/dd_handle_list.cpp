/*
 * Keeps the library's open handles in one process-wide linked list. Each record owns its OS handle
 * from NewHandle until it is closed, singly or with all the others.
 */
#include "card/access/dd_handle_list.h"

#include "platform/win32.h"

#include <new>

namespace quayside {

namespace {

DD_Handle* g_first = nullptr;

void Destroy(DD_Handle* handle)
{
    CloseHandle(handle->osHandle);
    handle->tag = 0;
    delete handle;
}

}  // namespace

bool IsOpenHandle(const DD_Handle* handle)
{
    if (!handle)
        return false;
    for (const DD_Handle* h = g_first; h; h = h->next) {
        if (h == handle)
            return h->tag == DD_HANDLE_TAG;
    }
    return false;
}

DD_Handle* NewHandle(WORD drive, HANDLE os)
{
    // On null the caller still owns `os` and must close it.
    auto* handle = new (std::nothrow) DD_Handle{DD_HANDLE_TAG, drive, os, nullptr};
    if (!handle)
        return nullptr;
    DD_Handle** tail = &g_first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = handle;
    return handle;
}

bool CloseOpenHandle(DD_Handle* handle)
{
    // `link` points at the pointer leading to the record, so the first record needs no special
    // case.
    for (DD_Handle** link = &g_first; *link; link = &(*link)->next) {
        if (*link == handle) {
            *link = handle->next;
            Destroy(handle);
            return true;
        }
    }
    return false;
}

int CloseAllHandles()
{
    int count = 0;
    while (DD_Handle* h = g_first) {
        // The head moves on before the record is freed.
        g_first = h->next;
        Destroy(h);
        ++count;
    }
    return count;
}

}  // namespace quayside
