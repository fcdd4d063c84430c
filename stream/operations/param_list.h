// The parameters an operation hands its graph in one SetParam call: parallel lists of parameter ids
// and pointers to their values.
#pragma once

#include <vector>

namespace asp {

struct ParamList {
    void Add(int id, void* value)
    {
        ids.push_back(id);
        values.push_back(value);
    }
    int Count() const { return static_cast<int>(ids.size()); }
    std::vector<int> ids;
    std::vector<void*> values;
};

}  // namespace asp
