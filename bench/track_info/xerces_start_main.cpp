// xerces-start: loads Xerces-C as the modules that read descriptions do (with the same network stand-in)
// and starts it, and nothing else. Every process that reads a description pays at least this, so the
// SaveTrackInfo benchmark shows it beside the save as the least any such process can cost.
#include <xercesc/util/PlatformUtils.hpp>

int main()
{
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}
