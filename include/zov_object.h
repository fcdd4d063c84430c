// The object base shared by every module that hands objects across a module boundary: the content
// library core, the audio stream processor and the content import plug-ins. Objects are reached only
// through factories and through operations of other objects, never by interface queries.
#pragma once

#include <cstdint>
#include <new>

#include "platform/ole/ole.h"
#include "platform/types.h"

class IZovObject {
public:
    // Always E_NOTIMPL; `out` is left as it was.
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    // Both answer the new count.
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;

    // Runs once, from the last Release, before the destructor; nothing unless a class gives it work.
    virtual void FinalRelease() {}

protected:
    virtual ~IZovObject() = default;
};

// Implements the object base for one interface. The count is a plain integer: every call comes on the
// program's GUI thread.
template <class Interface>
class CZovObject : public Interface {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOTIMPL; }
    LONG AddRef() override { return ++refs_; }
    LONG Release() override
    {
        const LONG count = --refs_;
        if (count == 0) {
            this->FinalRelease();
            delete this;
        }
        return count;
    }

protected:
    CZovObject() = default;
    ~CZovObject() override = default;
    CZovObject(const CZovObject&) = delete;
    CZovObject& operator=(const CZovObject&) = delete;

private:
    LONG refs_ = 0;
};

// The `_CoCreateInstance` convention: a new object in *out with one reference, 0; E_OUTOFMEMORY with
// null in *out when it cannot be allocated.
template <class Class, class Interface>
HRESULT ZovCreateInstance(Interface** out)
{
    if (out == nullptr)
        return E_POINTER;
    Class* object = nullptr;
    try {
        object = new Class();
    } catch (const std::bad_alloc&) {
        object = nullptr;
    }
    if (object == nullptr) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    *out = object;
    object->AddRef();
    return S_OK;
}
