// Tick ids: 8 upper-case hexadecimal digits of the millisecond clock. Several are taken within one
// millisecond (UPC, track, slideshow and every slide), so each id is at least one more than the last one
// handed out in this process; ids stay distinct and keep their form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace caraf {

class TickIdSource {
public:
    using Clock = std::function<uint32_t()>;
    TickIdSource();  // the layer's multimedia system time
    explicit TickIdSource(Clock clock) : clock_(std::move(clock)) {}
    std::string Next();

private:
    Clock clock_;
};

}  // namespace caraf
