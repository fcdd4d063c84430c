// Holds one reference to a core object and releases it.
#pragma once

#include <utility>

namespace test_support {

template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds; no AddRef is made.
    explicit Ref(T* object) : object_(object) {}
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept
    {
        // Without this test a self-move would release the object it should keep.
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    void Reset()
    {
        // The pointer is cleared before Release runs.
        if (object_ != nullptr)
            std::exchange(object_, nullptr)->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    // Releases nothing, so call it only on an empty Ref or the held reference leaks.
    T** out() { return &object_; }

private:
    T* object_ = nullptr;
};

}  // namespace test_support
