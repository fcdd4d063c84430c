// Runs a case's clean-up when the scope ends, also when a failed assertion returned from the case early:
// what the case opened (a module, a device layer, a registered callback) is not left to the next case.
#pragma once

#include <utility>

namespace test_support {

template <class F>
class ScopeEnd {
public:
    explicit ScopeEnd(F undo) : undo_(std::move(undo)) {}
    ~ScopeEnd() { undo_(); }
    ScopeEnd(const ScopeEnd&) = delete;
    ScopeEnd& operator=(const ScopeEnd&) = delete;

private:
    F undo_;
};

} // namespace test_support
