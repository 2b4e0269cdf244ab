// A host state through the processor's setStateInformation. The state the processor then
// writes is taken back unchanged, unless it outgrew what a host state may be.

#include "ProcessorOnce.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzsupport::processorOnce();
    p.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock written;
    p.getStateInformation (written);
    if (written.getSize() > (size_t) SkerrowsProcessor::maxStateBytes)
        return 0;

    p.setStateInformation (written.getData(), (int) written.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (again != written)
        fuzzsupport::fail ("the processor's own state does not read back");

    const int size2 = p.editorSize.load();
    if (size2 < SkerrowsProcessor::minEditorSize || size2 > SkerrowsProcessor::maxEditorSize)
        fuzzsupport::fail ("editor size out of range");
    return 0;
}
