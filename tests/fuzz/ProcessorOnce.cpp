/*
 * Makes the shared processor on first use, after HOME and JUCE are set up, and never deletes it.
 */
#include "ProcessorOnce.h"

namespace fuzzsupport
{

SkerrowsProcessor& processorOnce()
{
    static SkerrowsProcessor* processor = [] {
        useOwnHome();
        startJuce();
        return new SkerrowsProcessor();
    }();
    return *processor;
}

} // namespace fuzzsupport

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::processorOnce();
    return 0;
}
