// Owning holders for what the control hands out: BSTRs and interface references.
#pragma once

#include <string>
#include <string_view>

#include "platform/ole/com.h"

namespace cddb {

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return text_; }
    // For an out argument: frees what is held first.
    BSTR* Out()
    {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    std::u16string Wide() const { return text_ != nullptr ? std::u16string(text_, SysStringLen(text_)) : u""; }
    // The text in the system's code page; characters it lacks become its default character.
    std::string Narrow() const;

private:
    BSTR text_ = nullptr;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    T** Out()
    {
        Reset();
        return &object_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    void Reset()
    {
        if (object_ != nullptr)
            object_->Release();
        object_ = nullptr;
    }
    // Hands the reference over.
    T* Detach()
    {
        T* object = object_;
        object_ = nullptr;
        return object;
    }

private:
    T* object_ = nullptr;
};

// Code page 932 text to UTF-16.
std::u16string WideFromSystem(std::string_view text);

}  // namespace cddb
