/*
 * Shows a question on a card and runs an action if the user agrees. ask stores the texts, binds
 * both buttons to the new question and brings the card up; a click then goes through close, which
 * hides the card and tells the owner. The title and message are painted over the children, because
 * the card child fills the whole panel and would cover them.
 */
#include "editor/panels/ConfirmPanel.h"

#include "editor/panels/CardTitle.h"

SkerrowsEditor::ConfirmPanel::ConfirmPanel (ombry::ui::Theme& t)
    : theme (&t), card (&t, {}), cancelButton (t, "cancel"), okButton (t, "ok")
{
    cancelButton.fontSize = 9.07f;
    okButton.fontSize = 9.07f;
    addAndMakeVisible (card);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);
    setWantsKeyboardFocus (false);
    setSize (width, height);
}

void SkerrowsEditor::ConfirmPanel::close()
{
    setVisible (false);
    if (onClose)
        onClose();
}

void SkerrowsEditor::ConfirmPanel::ask (const juce::String& newTitle, const juce::String& newMessage,
                                        const juce::String& confirmLabel, std::function<void()> action)
{
    title = newTitle;
    message = newMessage;
    if (okButton.text != confirmLabel)
    {
        okButton.text = confirmLabel;
        // The label is set directly on the button, so the repaint is asked for here.
        okButton.repaint();
    }

    // The action is moved into the callback, which may outlive this ask only until the next.
    okButton.onClick = [this, act = std::move (action)]
    {
        const auto run = act;   // a copy: the action may ask again and replace this callback
        // Closing comes before the action: if the action asks a new question, closing afterwards
        // would hide it again.
        close();
        if (run)
            run();
    };
    cancelButton.onClick = [this] { close(); };

    setVisible (true);
    toFront (false);
    repaint();
}

void SkerrowsEditor::ConfirmPanel::askReplace (const juce::String& newTitle, const juce::File& file,
                                               std::function<void()> action)
{
    ask (newTitle, "\"" + file.getFileName() + "\" is there already. replace it?", "replace", std::move (action));
}

void SkerrowsEditor::ConfirmPanel::resized()
{
    card.setBounds (getLocalBounds());
    cancelButton.setBounds (8, 94, 128, 16);
    okButton.setBounds (144, 94, 128, 16);
}

void SkerrowsEditor::ConfirmPanel::paintOverChildren (juce::Graphics& g)
{
    skerrows::drawCardTitle (g, *theme, title, getWidth());

    g.setColour (theme->palette.label);
    g.setFont (skerrows::cardWordFont (*theme));
    // At most four lines in 54 pixels; the scale of 1.0 keeps letters from being squeezed to fit.
    g.drawFittedText (message, juce::Rectangle<int> (8, 30, getWidth() - 16, 54), juce::Justification::topLeft, 4, 1.0f);
}
