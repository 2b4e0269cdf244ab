/*
 * Checks a confirmation card by putting questions to it with ask, calling its buttons' onClick
 * handlers directly and comparing a shared log with the expected order of events. The fixture's
 * close handler and the actions it hands out both write to that log and note whether the card was
 * still visible, so one comparison covers order and visibility together. Two further tests check
 * the fixed layout and read pixels from a snapshot of an overlong question.
 */
#include "test_panels_support.h"

#include <string>
#include <vector>

namespace
{
    struct ConfirmCard : ::testing::Test
    {
        void SetUp() override
        {
            // The settings file goes before the theme initialises, so that no saved settings reach
            // it.
            ombry::ui::Theme::settingsFile().deleteFile();
            theme.initialise();
            parent.setBounds (0, 0, 560, 560);
            parent.addAndMakeVisible (other);
            parent.addChildComponent (card);
            // A card that was still visible here would log a different text, so a plain "close" in
            // an expected log also proves that hiding came first.
            card.onClose = [this] { log.push_back (card.isVisible() ? "close while shown" : "close"); };
        }

        std::function<void()> logs (const char* name)
        {
            return [this, name] { log.push_back (std::string (name) + (card.isVisible() ? " while shown" : "")); };
        }

        ombry::ui::Theme theme;
        juce::Component parent, other;
        SkerrowsEditor::ConfirmPanel card { theme };
        std::vector<std::string> log;
    };
}

TEST_F (ConfirmCard, ConfirmHidesThenClosesThenActs)
{
    card.ask ("new world", "are you sure?", "new world", logs ("action"));
    EXPECT_TRUE (card.isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (&card), 1) << "brought to the front";
    EXPECT_EQ (card.okButton.text, "new world");
    EXPECT_EQ (card.title, "new world");
    EXPECT_EQ (card.message, "are you sure?");

    card.okButton.onClick();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (log, (std::vector<std::string> { "close", "action" }));
}

TEST_F (ConfirmCard, CancelClosesWithoutTheAction)
{
    card.ask ("t", "m", "go", logs ("action"));
    card.cancelButton.onClick();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (log, (std::vector<std::string> { "close" }));
}

TEST_F (ConfirmCard, ALaterAskReplacesQuestionAndAction)
{
    card.ask ("first", "one?", "yes", logs ("first"));
    card.ask ("second", "two?", "replace", logs ("second"));
    EXPECT_EQ (card.title, "second");
    EXPECT_EQ (card.okButton.text, "replace");
    card.okButton.onClick();
    EXPECT_EQ (log, (std::vector<std::string> { "close", "second" }));

    // The replaced action never runs, not even from a later confirm.
    log.clear();
    // A null action is allowed: confirming hides and closes the card and runs nothing.
    card.ask ("third", "three?", "ok", nullptr);
    card.okButton.onClick();
    EXPECT_EQ (log, (std::vector<std::string> { "close" }));
}

TEST_F (ConfirmCard, AnActionMayAskAgain)
{
    // The action asks again while the first confirm is still being handled. This works because
    // hiding comes before the action; hiding afterwards would take away the second question.
    card.ask ("first", "one?", "yes", [this]
    {
        log.push_back ("first");
        card.ask ("second", "two?", "sure", logs ("second"));
    });
    card.okButton.onClick();
    EXPECT_TRUE (card.isVisible()) << "the second question is open";
    EXPECT_EQ (card.okButton.text, "sure");
    card.okButton.onClick();
    EXPECT_EQ (log, (std::vector<std::string> { "close", "first", "close", "second" }));
}

TEST_F (ConfirmCard, ButtonsAndSizeAreFixed)
{
    card.setBounds (140, 223, 280, 118);
    // The width splits as 8 + 128 + 8 + 128 + 8 = 280, and the button row ends 8 above the bottom
    // edge: 94 + 16 + 8 = 118.
    EXPECT_EQ (card.cancelButton.getBounds(), juce::Rectangle<int> (8, 94, 128, 16));
    EXPECT_EQ (card.okButton.getBounds(), juce::Rectangle<int> (144, 94, 128, 16));
    EXPECT_EQ (card.card.getBounds(), card.getLocalBounds());
    EXPECT_EQ (card.cancelButton.text, "cancel");
    EXPECT_EQ (card.okButton.text, "ok");
    EXPECT_FLOAT_EQ (card.okButton.fontSize, 9.07f);
}

TEST_F (ConfirmCard, ALongQuestionStaysInItsFourLines)
{
    card.setBounds (0, 0, 280, 118);
    juce::String longQuestion;
    for (int i = 0; i < 40; ++i)
        longQuestion << "a very long question ";
    card.ask ("t", longQuestion, "ok", nullptr);

    const auto image = card.createComponentSnapshot (card.getLocalBounds(), true, 2.0f);
    const auto panel = theme.palette.panel;

    // Nothing of the message reaches past its box: not the gap above the buttons, not the margins.
    int inked = 0;
    // The snapshot is at scale 2, so card coordinates are doubled to reach its pixels: row 30 of
    // the card starts at pixel row 60.
    for (int y = 2 * 30; y < 2 * 84; ++y)
        for (int x = 2 * 8; x < 2 * 272; ++x)
            inked += image.getPixelAt (x, y) != panel ? 1 : 0;
    EXPECT_GT (inked, 500) << "the question is drawn";

    for (int y = 2 * 86; y < 2 * 93; ++y)
        for (int x = 2 * 10; x < 2 * 270; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), panel) << x / 2 << "," << y / 2;
}
