// The framework's object roots: run-time class information (DECLARE_DYNAMIC & co.), CObject, and
// CCmdTarget with its message map. A message map is a table per class, chained to its base class's
// table; each entry pairs a message (and a notification code and control id range) with a small thunk
// that cracks the parameters and calls the class's handler, so handlers keep their usual signatures.
#pragma once

#include "platform/types.h"
#include "platform/input/input.h"
#include "platform/user/user_types.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

#define DECLARE_DYNAMIC(theClass)                                   \
public:                                                             \
    static const CRuntimeClass class##theClass;                     \
    const CRuntimeClass* GetRuntimeClass() const override;          \
                                                                    \
private:

#define IMPLEMENT_RUNTIMECLASS(theClass, baseClass, create)                                            \
    const CRuntimeClass theClass::class##theClass = {#theClass, static_cast<int>(sizeof(theClass)), create, \
                                                     RUNTIME_CLASS(baseClass)};                         \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)

#define DECLARE_DYNCREATE(theClass)   \
    DECLARE_DYNAMIC(theClass)         \
public:                               \
    static CObject* CreateObject();   \
                                      \
private:

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                            \
    CObject* theClass::CreateObject() { return new theClass; }              \
    IMPLEMENT_RUNTIMECLASS(theClass, baseClass, theClass::CreateObject)

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* type) const { return GetRuntimeClass()->IsDerivedFrom(type); }

protected:
    CObject() = default;
};

// Message maps.
class CCmdTarget;
// Answers whether the handler took the message; *result is the message's answer.
using AFX_PMSG = bool (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;             // a message, or WM_REFLECT_BASE + message for a reflected one
    UINT nCode;                // notification code of WM_COMMAND and WM_NOTIFY entries
    UINT nID;                  // control id range of WM_COMMAND and WM_NOTIFY entries
    UINT nLastID;
    const UINT* pRegistered;  // ON_REGISTERED_MESSAGE: the variable holding the message number
    AFX_PMSG pfn;             // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages a parent hands back to the control that sent them (ON_NOTIFY_REFLECT & co.).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

#define DECLARE_MESSAGE_MAP()                                 \
protected:                                                    \
    static const AFX_MSGMAP* GetThisMessageMap();             \
    const AFX_MSGMAP* GetMessageMap() const override;         \
                                                              \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                              \
    {                                                                            \
        using ThisClass = theClass;                                              \
        using TheBaseClass = baseClass;                                          \
        static_cast<void>(sizeof(ThisClass*));                                   \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                                     \
    {0, 0, 0, 0, nullptr, nullptr}};                                                          \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
    return &messageMap;                                                                       \
    }

// One entry: the body sees `self` (the class of the map), wParam, lParam and *result, and ends
// with `return true;` (or whether it handled the message).
#define AFX_MAP_ENTRY(message, code, id, lastId, registered, ...)                                 \
    {message, code, id, lastId, registered,                                                       \
     [](CCmdTarget* afxTarget, WPARAM wParam, LPARAM lParam, LRESULT* result) -> bool {           \
         auto* self = static_cast<ThisClass*>(afxTarget);                                         \
         static_cast<void>(self), static_cast<void>(wParam), static_cast<void>(lParam),           \
             static_cast<void>(result);                                                           \
         __VA_ARGS__                                                                              \
     }},

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // The wait cursor of the application (CWinApp::DoWaitCursor).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Finds the first entry of the map chain that serves the message: plain messages by number,
    // WM_COMMAND and WM_NOTIFY entries by code and id, reflected ones by WM_REFLECT_BASE + message.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
