// Window classes the layer itself provides (the standard controls, the dialog and menu windows, the file
// chooser's list). Each is registered when the class table is first used, not while the layer loads, so
// a process that makes no window pays nothing for them.
#pragma once

namespace platform::user {

class BuiltInClass {
public:
    // Defined at namespace scope: links `registerClass` into the list at load time and does nothing else.
    // The classes are registered in the order their objects were made, before any other class.
    explicit BuiltInClass(void (*registerClass)());
    BuiltInClass(const BuiltInClass&) = delete;
    BuiltInClass& operator=(const BuiltInClass&) = delete;

private:
    friend void RegisterBuiltInClasses();
    void (*registerClass_)();
    BuiltInClass* next_ = nullptr;
};

// Registers the built-in classes once; every entry to the class table calls it first, holding no lock.
// Other threads wait until they are all registered; the registrations' own calls return at once.
void RegisterBuiltInClasses();

}  // namespace platform::user
