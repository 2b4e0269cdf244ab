#pragma once

#include "PluginEditor.h"
#include "kit/Panel.h"

/** A yes-or-cancel card: any command raises it with a title, a question, a confirm label
    and an action. It takes no keys and closes only through its two buttons; a new ask
    replaces the question and both callbacks, so only the latest action can run.
    Message thread. */
class SkerrowsEditor::ConfirmPanel : public juce::Component
{
public:
    explicit ConfirmPanel (ombry::ui::Theme& theme);

    /** Called whenever the card closes, by either button, before the action. */
    std::function<void()> onClose;
    ombry::ui::Theme* theme;
    ombry::ui::Panel card;
    ombry::ui::SmallButton cancelButton, okButton;
    juce::String title;
    juce::String message;

    /** Shows the card on top with this question; the confirm button hides it, calls
        onClose, then the action; cancel hides it and calls onClose. */
    void ask (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
              std::function<void()> action);

    /** Asks whether the existing file, named in the question, may be replaced; the action
        runs on "replace". */
    void askReplace (const juce::String& title, const juce::File& file, std::function<void()> action);

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    static constexpr int width = 280;
    static constexpr int height = 118;

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmPanel)
};
