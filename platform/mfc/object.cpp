/*
 * Answers two questions by walking from a class towards its bases: whether it descends from
 * another class, and which message map entry serves a message. The nearest class is searched
 * first, so its entry hides a matching one in a base.
 */
#include "platform/mfc/object.h"

// The root is written out by hand because it has no base; its null base pointer ends the walk in
// IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // Holds only the terminator, and the map has no base, so a chain that gets here ends without a
    // match.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    const bool byCode = message == WM_COMMAND || message == WM_NOTIFY;
    const bool reflectedByCode = message == WM_REFLECT_BASE + WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->pRegistered ? (*e->pRegistered == 0 || *e->pRegistered != message) : e->nMessage != message)
                continue;
            // Only the unreflected forms compare ids as well as codes.
            if (byCode && (e->nCode != code || id < e->nID || id > e->nLastID))
                continue;
            if (reflectedByCode && e->nCode != code)
                continue;
            return e;
        }
    }
    return nullptr;
}
