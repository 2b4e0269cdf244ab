#include "engine/sampler/SampleBank.h"

namespace skerrows
{

// Linear loudness trim of each General MIDI program's sampled voices: the level of the
// operator synthesizer's program over that of the bank built from the General MIDI SoundFont,
// so that switching sets keeps each program's loudness. Measured by veltrane_vltb_trim
// (tools/vltb); held to 1/8..8.
const float kSampleTrim[128] = {
    3.633f, 2.506f, 1.578f, 2.709f, 1.223f, 1.712f, 1.289f, 1.249f,
    1.807f, 1.922f, 2.043f, 3.137f, 1.788f, 3.835f, 2.047f, 2.071f,
    0.667f, 0.537f, 0.551f, 0.620f, 1.059f, 0.940f, 1.249f, 0.797f,
    2.065f, 2.158f, 1.338f, 1.424f, 1.667f, 0.481f, 0.560f, 0.670f,
    2.300f, 2.021f, 0.815f, 1.604f, 2.841f, 2.029f, 0.831f, 0.603f,
    0.614f, 0.812f, 0.802f, 3.500f, 0.841f, 1.129f, 2.168f, 8.000f,
    0.904f, 0.705f, 0.442f, 0.498f, 1.930f, 1.702f, 1.537f, 0.793f,
    0.728f, 0.352f, 0.336f, 0.687f, 1.373f, 0.586f, 0.779f, 1.210f,
    0.863f, 0.390f, 0.547f, 0.752f, 0.933f, 1.310f, 1.246f, 0.671f,
    1.451f, 1.681f, 1.437f, 1.318f, 1.244f, 1.244f, 0.916f, 1.239f,
    0.774f, 0.475f, 2.243f, 1.392f, 0.260f, 1.217f, 1.634f, 0.761f,
    2.359f, 0.766f, 0.525f, 1.404f, 0.724f, 0.863f, 1.141f, 0.305f,
    1.155f, 0.582f, 2.718f, 1.357f, 2.392f, 2.452f, 1.801f, 1.551f,
    0.705f, 2.956f, 3.315f, 2.775f, 4.842f, 0.510f, 0.399f, 1.073f,
    1.989f, 3.833f, 1.084f, 2.913f, 2.197f, 2.496f, 1.313f, 0.792f,
    0.725f, 1.788f, 1.865f, 0.940f, 1.395f, 8.000f, 1.261f, 0.933f,
};

} // namespace skerrows
