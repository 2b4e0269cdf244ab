/*
 * Checks the name that a freshly built processor reports to its host.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (Processor, Name)
{
    SkerrowsProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("veltrane"));
}
