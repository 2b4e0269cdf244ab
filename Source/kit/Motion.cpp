/*
 * Answers whether motion is reduced from a briefly cached preference. Both motion helpers consult
 * it first, so a value step lands on its target at once and a menu fade is skipped.
 */
#include "kit/Motion.h"

#include "kit/SystemMotion.h"

#include <cmath>

namespace ombry::ui
{

bool Motion::Cache::get (juce::uint32 now, const std::function<bool()>& readPreference)
{
    // Unsigned subtraction survives the counter's wrap: a read at 0xFFFFFF00 and a call at 0x100
    // are 512 ms apart, so the cached answer stands.
    if (lastRead != 0 && (juce::uint32) (now - lastRead) <= cacheMs)
        return value;

    // 0 is reserved for "never read", so a clock reading of 0 is stored as 1.
    lastRead = now <= 1 ? 1 : now;
    value = readPreference != nullptr && readPreference();
    return value;
}

namespace
{
    struct ReducedState
    {
        Motion::Cache cache;
        std::function<bool()> source;
    };

    ReducedState& reducedState()
    {
        static ReducedState state;
        return state;
    }
}

bool Motion::reduced()
{
    auto& state = reducedState();
    if (state.source != nullptr)
        return state.cache.get (juce::Time::getMillisecondCounter(), state.source);
    return state.cache.get (juce::Time::getMillisecondCounter(), [] { return systemPrefersReducedMotion(); });
}

void Motion::setPreferenceSource (std::function<bool()> source)
{
    auto& state = reducedState();
    state.source = std::move (source);
    // Without this the old source's answer could stand for up to three more seconds.
    state.cache = {};
}

bool Motion::stepToward (float& value, float target, float step)
{
    if (reduced() || std::abs (target - value) <= step)
    {
        value = target;
        return true;
    }

    value += target > value ? step : -step;
    return false;
}

void Motion::fadeInMenu (juce::Component& window)
{
    if (reduced())
        return;

    window.setAlpha (0.0f);
    juce::Component::SafePointer<juce::Component> safe (&window);

    // The window may be deleted before this message runs; the SafePointer is null then.
    juce::MessageManager::callAsync ([safe]
    {
        if (auto* w = safe.getComponent())
            juce::Desktop::getInstance().getAnimator().animateComponent (w, w->getBounds(), 1.0f,
                                                                         menuFadeMs, false, 1.0, 1.0);
    });
}

} // namespace ombry::ui
