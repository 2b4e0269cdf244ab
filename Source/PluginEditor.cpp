/*
 * Builds the plug-in window, lays its controls out on a fixed 560-unit surface and keeps them in
 * step with the processor's game. A click either shows and hides panels here or leaves a request
 * in the game's atomics. In the other direction, a timer copies the game's published snapshot
 * every 33 ms, and labels, lists and panels are refreshed from that one copy. OpenGL drawing runs
 * on a separate render thread, so size, scale, clear colour and map visibility reach it through
 * atomics. The constructor creates the children before the timer starts, and the destructor stops
 * timer and renderer before anything they use goes away.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "editor/header/HeaderMenu.h"
#include "editor/shell/XEvents.h"
#include "editor/midi/DragFiles.h"
#include "editor/panels/ConfirmPanel.h"
#include "editor/panels/ExportPanel.h"
#include "editor/panels/MapPanel.h"
#include "editor/panels/MenuPanel.h"
#include "editor/panels/FoundPanel.h"
#include "editor/panels/SoundPanel.h"
#include "editor/play/GameArea.h"
#include "editor/shell/HintsFile.h"
#include "editor/shell/Root.h"
#include "editor/shell/Words.h"
#include "kit/KeepOnScreen.h"
#include "picture/frame/FrameGeometry.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
    int lineWidth (const juce::Font& font, const juce::String& text)
    {
        return skerrows::LineOfWords (font, text).roundedWidth();
    }

    /** The theme is read from the settings file before the look-and-feel is made from it. */
    ombry::ui::Theme& initialised (ombry::ui::Theme& theme)
    {
        theme.initialise();
        return theme;
    }
}

// The initialiser list relies on the header's declaration order: theme comes before lookAndFeel,
// so it is already constructed when initialised() reads its settings. Swapping those two members
// would call initialise() on an object that does not exist yet.
SkerrowsEditor::SkerrowsEditor (SkerrowsProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      lookAndFeel (initialised (theme)),
      tooltipWindow (this, 2000)
{
    lookAndFeel.refresh();
    // The first editor of the process creates the update checker; it fetches only when its
    // cached day is not today.
    updateLink = std::make_unique<ombry::ui::UpdateLink> (theme);

    const int startSize = juce::jlimit ((int) SkerrowsProcessor::minEditorSize, (int) SkerrowsProcessor::maxEditorSize,
                                        processor.editorSize.load (std::memory_order_acquire));
    // Made before the children because the chord handle's callback and the timer dereference it
    // without a null check.
    snapshotCopy = std::make_unique<skerrows::Snapshot>();

    lookAndFeel.refresh();
    setLookAndFeel (&lookAndFeel);
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    setOpaque (false);
    // The render thread takes the paper colour from this atomic instead of the theme, which
    // belongs to the message thread. It is stored before the context attaches, so the first frame
    // clears to it.
    clearColour.store (theme.palette.paper.getARGB(), std::memory_order_release);

    // launchAsync returns at once, so the chooser passed in has to outlive this call, until its
    // callback has run. A cancelled dialog hands done an empty file.
    runFileChooser = [] (juce::FileChooser& chooser, int chooserFlags, std::function<void (const juce::File&)> done)
    {
        chooser.launchAsync (chooserFlags, [d = std::move (done)] (const juce::FileChooser& c) { d (c.getResult()); });
    };

    // buildChildren() and resized() both work on root, so it comes before the children and before
    // setSize() below.
    root = std::make_unique<Root> (&theme);
    addAndMakeVisible (*root);
    buildChildren();

    // JUCE wants the renderer set while the context is still detached, so attachTo() comes last.
    context.setRenderer (this);
    context.setComponentPaintingEnabled (true);
    context.setContinuousRepainting (true);
    context.attachTo (*this);

    setResizable (true, true);
    setResizeLimits (SkerrowsProcessor::minEditorSize, SkerrowsProcessor::minEditorSize,
                     SkerrowsProcessor::maxEditorSize, SkerrowsProcessor::maxEditorSize);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (1.0);
    setSize (startSize, startSize);
    ombry::ui::keepOnScreen (*this);

    // Until this point resized() leaves processor.editorSize alone, so passing sizes during
    // construction cannot overwrite the saved one. The size finally reached is then stored once by
    // hand.
    ready = true;
    processor.editorSize.store (getWidth(), std::memory_order_release);
    startTimer (timerMs);
}

void SkerrowsEditor::buildChildren()
{
    // Bounds here are in design units, and root's transform scales them to the window. Children
    // added later lie in front, so the panels follow the play surface; those added with
    // addChildComponent start hidden. The callbacks may name panels created further down, since
    // they run only on a later click.
    auto& r = *root;
    auto& game = *processor.game;

    const int titleWidth = lineWidth (theme.titleFont (20.8f), "veltrane");
    titleView = std::make_unique<ombry::ui::TitleView> ([this] { switchLightDark(); }, &theme, "veltrane");
    titleView->setTooltip ("click to switch light and dark");
    r.addAndMakeVisible (*titleView);
    titleView->setBounds (12, 10, titleWidth + 4, 24);

    chordHandle = std::make_unique<ChordHandle> (theme, chordText);
    // The file is written on demand from the last tick's snapshot and the text on the handle, so
    // both must outlive the handle's use of them.
    chordHandle->file = [this] {
        return skerrows::writeChordDragFile (*snapshotCopy, chordText,
                                             processor.hostTempo.load (std::memory_order_relaxed), *processor.game);
    };
    r.addAndMakeVisible (*chordHandle);
    chordHandle->setBounds (12, 533, 10, 18);

    mapButton = std::make_unique<ombry::ui::SmallButton> (theme, "map");
    mapButton->fontSize = 9.07f;
    mapButton->setTooltip ("the whole world as it is now");
    mapButton->onClick = [this] { toggleMap(); };
    r.addAndMakeVisible (*mapButton);
    mapButton->setBounds (291, 15, 40, 16);

    tonicMenu = std::make_unique<HeaderMenu> (&theme);
    // The header menus fetch their text through such callbacks, so a changed tonic or mode needs
    // only a repaint, with no text pushed to the control.
    tonicMenu->label = [this] { return tonicLabel(); };
    tonicMenu->onClick = [this] { pickKey(); };
    tonicMenu->setTooltip ("the tonic you are playing with");
    r.addAndMakeVisible (*tonicMenu);
    tonicMenu->setBounds (337, 15, 44, 16);

    modeMenu = std::make_unique<HeaderMenu> (&theme);
    modeMenu->label = [this] { return modeLabel(); };
    modeMenu->onClick = [this] { pickBird(); };
    modeMenu->setTooltip ("each bird plays in a different mode");
    r.addAndMakeVisible (*modeMenu);
    modeMenu->setBounds (387, 15, 50, 16);

    pauseButton = std::make_unique<ombry::ui::SmallButton> (theme, "pause");
    pauseButton->fontSize = 9.07f;
    pauseButton->setTooltip (processor.worldOwner
                                 ? "pauses the game but still receives midi"
                                 : "this world is already open in another copy of the plugin. only the first one is live");
    pauseButton->onClick = [this] { togglePause(); };
    r.addAndMakeVisible (*pauseButton);
    pauseButton->setBounds (443, 15, 40, 16);

    menuMenu = std::make_unique<HeaderMenu> (&theme);
    menuMenu->label = [] { return juce::String ("menu"); };
    menuMenu->onClick = [this] { toggleMenu(); };
    r.addAndMakeVisible (*menuMenu);
    menuMenu->setBounds (489, 15, 59, 16);

    gameArea = std::make_unique<GameArea> (&theme, &game);
    r.addAndMakeVisible (*gameArea);
    gameArea->setBounds (gameAreaBounds());

    menuPanel = std::make_unique<MenuPanel> (theme, processor.apvts);
    r.addChildComponent (*menuPanel);
    menuPanel->setBounds (342, 48, MenuPanel::width, MenuPanel::height);
    menuPanel->foundButton.onClick = [this] { openFoundPanel(); };
    menuPanel->exportButton.onClick = [this] { openExportPanel(); };
    menuPanel->saveButton.onClick = [this] { saveGame(); };
    menuPanel->loadButton.onClick = [this] { loadGame(); };
    menuPanel->newWorldButton.onClick = [this] { newWorld(); };


    foundPanel = std::make_unique<FoundPanel> (theme, game);
    r.addChildComponent (*foundPanel);
    foundPanel->setBounds (centredOnGameArea (300, 262));
    // Captured by value in the two handlers below, because this local is gone by the time they are
    // clicked.
    const auto hideFound = [this]
    {
        foundPanel->setVisible (false);
        updatePanelOpen();
    };
    foundPanel->close.onClick = hideFound;
    foundPanel->travel.onClick = [this, hideFound]
    {
        // With nothing kept there is nowhere to fly: the click does nothing at all.
        const int thing = foundPanel->shownThing();
        if (thing < 0)
            return;
        // Index 0 is a real thing, which is why the test above is for negative values and not for
        // zero.
        processor.game->flyToThing.store (thing, std::memory_order_release);
        hideFound();
    };
    foundPanel->home.onClick = [this, hideFound]
    {
        // A counter instead of a flag: two clicks before the game next looks raise it by two, so
        // neither is lost.
        processor.game->homeClicks.fetch_add (1, std::memory_order_acq_rel);
        hideFound();
    };

    exportPanel = std::make_unique<ExportPanel> (theme, game, processor.hostTempo);
    exportPanel->playedNotes = [this] { return processor.game->copyPlayed(); };
    // Looks up the editor's runFileChooser at each call, so a function put there later is used by
    // the export panel as well.
    exportPanel->runFileChooser = [this] (juce::FileChooser& chooser, int chooserFlags, std::function<void (const juce::File&)> done)
    {
        runFileChooser (chooser, chooserFlags, std::move (done));
    };
    exportPanel->askReplace = [this] (const juce::File& existing, std::function<void()> write)
    {
        confirmPanel->askReplace ("save mid", existing, std::move (write));
        updatePanelOpen();
    };
    exportPanel->closeButton.onClick = [this]
    {
        exportPanel->setVisible (false);
        updatePanelOpen();
    };
    onExportRefresh = [this] { exportPanel->refresh(); };
    exportPanel->refresh();
    r.addChildComponent (*exportPanel);
    exportPanel->setBounds (centredOnGameArea (ExportPanel::width, ExportPanel::height));

    mapPanel = std::make_unique<MapPanel> (theme);
    r.addChildComponent (*mapPanel);
    mapPanel->setBounds (20, 84, MapPanel::width, MapPanel::height);
    mapPanel->closeButton.onClick = [this] { closeMap(); };

    confirmPanel = std::make_unique<ConfirmPanel> (theme);
    r.addChildComponent (*confirmPanel);
    confirmPanel->setBounds (centredOnGameArea (ConfirmPanel::width, ConfirmPanel::height));
    confirmPanel->onClose = [this] { updatePanelOpen(); };

    signature = std::make_unique<ombry::ui::SignatureView> ([this] { toggleSoundPanel(); }, &theme);
    signature->setTooltip ("click for the sound palette");
    r.addAndMakeVisible (*signature);
    signature->setBounds (440, 535, 100, 16);

    // Shown only while a newer version is known.
    r.addAndMakeVisible (*updateLink);
    updateLink->placeBeside (designSize, 535, 16);

    soundPanel = std::make_unique<SoundPanel> (theme, processor, lookAndFeel);
    r.addChildComponent (*soundPanel);
    soundPanel->setBounds (12, 42, 536, 138);
    // No updatePanelOpen() here: the sound panel is not counted in panelOpen, and the timer tests
    // its visibility separately when it hides hints.
    soundPanel->closeButton.onClick = [this] { soundPanel->setVisible (false); };
}

SkerrowsEditor::~SkerrowsEditor()
{
    // Both go first. detach() returns only once the render thread has finished with this editor,
    // so no frame or tick can reach the members destroyed afterwards.
    stopTimer();
    context.detach();

    // The game belongs to the processor and lives on after the window. Without these resets, a
    // pointer held or a panel open at closing would stay so for the game with nobody left to
    // release it.
    gameArea->gestures.held = false;
    gameArea->gestures.singDeadline = 0;
    auto& game = *processor.game;
    game.pointerDown.store (0, std::memory_order_release);
    game.longHold.store (0, std::memory_order_release);
    game.pointerInside.store (0, std::memory_order_release);
    game.panelOpen.store (0, std::memory_order_release);

    // JUCE components must let go of a look-and-feel before it is destroyed, and lookAndFeel is a
    // member of this editor.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> SkerrowsEditor::centredOnGameArea (int width, int height)
{
    // The play surface spans x 12 to 548 and y 42 to 522, so its centre is (280, 282). A 300 by
    // 262 panel lands at (130, 151). A change to gameAreaBounds() has to be repeated here.
    return { 280 - width / 2, 282 - height / 2, width, height };
}

void SkerrowsEditor::resized()
{
    // The width alone gives the scale because the window is held square: 840 pixels across gives
    // 1.5. The children keep their design bounds at every size.
    const float s = (float) getWidth() / (float) designSize;

    if (root != nullptr)
    {
        root->setBounds (0, 0, designSize, designSize);
        root->setTransform (juce::AffineTransform::scale (s));
    }

    // Published for the render thread, which must not query the component. The height is in
    // logical pixels; renderOpenGL() applies the display's own scale.
    glScale.store (s, std::memory_order_release);
    glHeight.store (getHeight(), std::memory_order_release);

    if (ready)
        processor.editorSize.store (getWidth(), std::memory_order_release);
}

void SkerrowsEditor::timerCallback()
{
    skerrows::dispatchQueuedXEvents();

    auto& game = *processor.game;
    game.readSnapshot (*snapshotCopy);
    const auto& s = *snapshotCopy;

    gameArea->timerSteps (s, pictureDrawn());

    const bool hintsHidden = game.panelOpen.load (std::memory_order_acquire) != 0 || soundPanel->isVisible();
    gameArea->fadeStep (s.hintIndex, hintsHidden);

    // The file gets the live bits, which may be newer than the snapshot's. Only the snapshot's
    // value is remembered, so a later snapshot that differs writes the file again.
    if (s.hintsSeen != lastHintBits)
    {
        lastHintBits = s.hintsSeen;
        skerrows::writeHintsFile (processor.worldFolder(), game.hintsSeen.load (std::memory_order_acquire));
    }

    keptCount = 0;
    for (int i = 0; i < skerrows::WorldRecord::numThings && keptCount < (int) keptThings.size(); ++i)
        if (s.things[i].found != 0)
            keptThings[(size_t) keptCount++] = i;
    // Ties fall back to the index, which keeps the list steady from tick to tick. With thing 7 at
    // order 1 and things 4 and 9 both at order 2, the result is 7, 4, 9.
    std::sort (keptThings.begin(), keptThings.begin() + keptCount, [&s] (int a, int b)
    {
        return s.things[a].order != s.things[b].order ? s.things[a].order < s.things[b].order : a < b;
    });
    foundPanel->update (keptThings.data(), keptCount, s.villageExists != 0);

    // The count advances only while the panel is visible, so an open panel refreshes about once a
    // second (30 ticks of 33 ms). It is not reset on hiding, so the first refresh after reopening
    // can come sooner.
    if (exportPanel->isVisible() && ++exportTicks % 30 == 0 && onExportRefresh)
        onExportRefresh();

    updateChordText();

    // The remembered values start at -1 and also feed the labels and the ticked menu entries, so
    // they are set before the repaint.
    if (s.tonic != lastTonic)
    {
        lastTonic = s.tonic;
        tonicMenu->repaint();
    }
    if (s.mode != lastMode)
    {
        lastMode = s.mode;
        modeMenu->repaint();
    }

    if (s.foundCount != lastFoundCount)
    {
        lastFoundCount = s.foundCount;
        foundText = "found " + juce::String (s.foundCount);
        menuPanel->setFoundText (foundText);
    }

    const bool paused = game.paused.load (std::memory_order_acquire) != 0;
    // The button follows the game's flag, whoever set it. A copy that does not own the world
    // starts paused and shows as such from the first tick.
    if (pauseButton->selected != paused)
    {
        pauseButton->selected = paused;
        pauseButton->repaint();
    }
    gameArea->setPausedShown (paused);
}

void SkerrowsEditor::updateChordText()
{
    // The published name is read within its field even when it lacks its terminator.
    const auto& name = snapshotCopy->chordName;
    const auto* end = static_cast<const char*> (std::memchr (name, 0, sizeof (name)));
    const auto length = end != nullptr ? (size_t) (end - name) : sizeof (name);
    const auto text = juce::String::fromUTF8 (name, (int) length);

    if (text == chordText)
        return;

    chordText = text;
    const int w = lineWidth (theme.font (9.0f), chordText);
    // The handle is as wide as its text plus 6, with the text part capped at 294: a width of 120
    // gives 126, and 400 gives 300.
    chordHandle->setBounds (12, 533, juce::jmin (w, 294) + 6, 18);
    chordHandle->repaint();
}

//==============================================================================
void SkerrowsEditor::newOpenGLContextCreated()
{
    // A window can get a new context during its life, so the count of held frames begins again
    // with each one.
    heldFramesBeforeFirst = 0;
    picture.create (context);
}

void SkerrowsEditor::renderOpenGL()
{
    using namespace juce::gl;

    // Continuous repainting runs unpaced where there is no vertical sync; hold each frame
    // to about 60 per second, but never while the message thread waits on this one.
    static constexpr auto framePeriod = std::chrono::milliseconds (16);
    // True when JUCE has taken the message lock on this render thread to paint components; the
    // message thread is then blocked until the frame ends.
    const bool messageThreadWaits = juce::MessageManager::existsAndIsLockedByCurrentThread();
    if (! messageThreadWaits)
        std::this_thread::sleep_until (lastFrameTime + framePeriod);
    // Taken after the sleep, so a slow frame is not followed by a burst of quick ones to catch up.
    // The initial zero time makes the first sleep return at once.
    lastFrameTime = std::chrono::steady_clock::now();

    // The picture's first frame compiles and builds its shaders, which takes seconds on a
    // software renderer; the host's message thread must not wait through that. It is drawn in
    // a frame without the components (the "loading" card covers the area until then), or in
    // the 120th frame in a row that has them.
    static constexpr int maxHeldFramesBeforeFirst = 120;
    // The increment is reached only in locked frames before the first picture. Counts 1 to 119
    // defer it; at 120 the comparison fails and the picture is drawn despite the wait.
    const bool deferFirst = messageThreadWaits && ! picture.drawn.load (std::memory_order_acquire)
                         && ++heldFramesBeforeFirst < maxHeldFramesBeforeFirst;
    if (! messageThreadWaits)
        heldFramesBeforeFirst = 0;

    const auto c = juce::Colour (clearColour.load (std::memory_order_acquire));
    glClearColor (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // The game area of the design surface in GL pixels (bottom-left origin).
    const double renderingScale = context.getRenderingScale();
    const auto area = skerrows::frame::gameAreaFor (renderingScale, glScale.load (std::memory_order_acquire),
                                                    glHeight.load (std::memory_order_acquire));

    if (const auto* quality = processor.qualityParam)
        picture.quality = skerrows::frame::roundPixels (quality->load());

    if (! deferFirst)
        picture.render (context, *processor.game, { area.x, area.y, area.width, area.height });

    // The map over the map card's window while it is open.
    if (mapShown.load (std::memory_order_acquire))
        picture.renderMap (renderingScale * glScale.load (std::memory_order_acquire),
                           skerrows::frame::roundPixels (glHeight.load (std::memory_order_acquire) * renderingScale));
}

void SkerrowsEditor::openGLContextClosing()
{
    // JUCE calls this with the context still active, the last moment at which the picture's GL
    // objects can be deleted.
    picture.release();
}
