#include "SoundPack.h"

SkerrowsProcessor::SoundPack::SoundPack() = default;
