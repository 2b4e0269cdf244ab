#pragma once

#include "FuzzSupport.h"

#include "PluginProcessor.h"

namespace fuzzsupport
{

/** One processor for the whole run, made in its own HOME under JUCE's message manager
    (by LLVMFuzzerInitialize, in ProcessorOnce.cpp). */
SkerrowsProcessor& processorOnce();

} // namespace fuzzsupport
