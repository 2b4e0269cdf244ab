#pragma once

/** The processor's output level and drive: a smoothed gain, a soft tanh drive above 0 dB,
    a DC blocker and a final clamp to ±1. Audio thread only, except prepare(). */
class OutputStage
{
public:
    /** Sets the smoothing for the rate and resets the drive, the gain priming and the filter. */
    void prepare (double sampleRate) noexcept;

    /** Applies the level (dB, -36..6) to n samples of both channels in place. */
    void process (float* left, float* right, int n, float levelDb) noexcept;

    float currentGain() const noexcept { return gain; }
    float currentDrive() const noexcept { return drive; }

private:
    float driveCoef = 0.004f, drive = 0.0f;
    float gainCoef = 0.001f, lastLevelDb = 0.0f, gainTarget = 1.0f, gain = 1.0f;
    bool gainPrimed = false;
    float dcIn[2] {}, dcOut[2] {};
};
