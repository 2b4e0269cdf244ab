#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Picture.h"
#include "engine/publish/WorldRecord.h"
#include "world/Wrap.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "../support/BlockTimes.h"
#include "../support/ScreenGrab.h"
#include "StandaloneSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <vector>

// The application's own window over a storm: a saved world is opened, the sky around the bird
// cleared and a storm put over it from the thread that plays the processor, between blocks;
// the window is shot with and without the storm in both themes and the shots are compared.
// Written to host-shots/ beside the real hosts' shots, with a contact sheet.
using namespace standalonetest;

namespace
{
/** Weather changes the audio thread makes before its next block. */
enum WeatherJob { noJob = 0, clearSky, stormOverBird };

constexpr int stormPatch = 0;
constexpr double stormAhead = 450.0;

/** Every patch within this of the bird is moved half a world away. */
constexpr double clearRadius = 8000.0;

/** Audio thread, between blocks. */
void applyWeather (skerrows::Game& game, int job)
{
    for (auto& p : game.patches)
    {
        // None re-forms (at a random place, maybe in sight) for the next two minutes.
        p.age = std::min (p.age, p.life - 120.0f);

        if (job == clearSky
            && std::hypot (skerrows::wrapDx (game.x, p.x), skerrows::wrapDz (game.z, p.z)) < clearRadius)
            p.x = skerrows::wrapX (p.x + skerrows::worldWidth / 2.0);
    }

    if (job == stormOverBird)
    {
        // Mid-life (full size for a long while), its centre ahead of the bird so that the
        // camera looks into it; the bird is well within 0.65 of its radius: strength 1.
        auto& p = game.patches[stormPatch];
        p.kind = 2;
        p.x = skerrows::wrapX (game.x + std::sin ((double) game.heading) * stormAhead);
        p.z = skerrows::wrapZ (game.z + std::cos ((double) game.heading) * stormAhead);
        p.size = 1000.0f;
        p.life = 1000.0f;
        p.age = 500.0f;
        p.driftX = p.driftZ = 0.0f;
    }
}

/** The play surface in design units. */
const juce::Rectangle<float> playSurface { 12, 42, 536, 480 };

/** An area of the editor in design units, in the pixels of a shot of the whole editor. */
juce::Rectangle<int> inShot (const juce::Image& shot, juce::Rectangle<float> design)
{
    return design.transformedBy (juce::AffineTransform::scale ((float) shot.getWidth() / 560.0f)).toNearestInt();
}

/** Mean brightness (0..255) and mean colourfulness (max - min channel) of an area, and how
    much more its brightness changes across than down (over 3 pixels): rain falls in streaks. */
struct Look
{
    double brightness = 0.0, colour = 0.0, streaks = 0.0;
    int white = 0;   // pixels near white
};

Look lookOf (const juce::Image& image, juce::Rectangle<int> area)
{
    Look look;
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    long n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
            look.brightness += (r + g + b) / 3.0;
            look.colour += std::max ({ r, g, b }) - std::min ({ r, g, b });
            if (std::min ({ r, g, b }) > 215)
                ++look.white;
            ++n;
        }
    if (n > 0)
    {
        look.brightness /= (double) n;
        look.colour /= (double) n;
    }

    const auto level = [&data] (int x, int y)
    {
        const auto c = data.getPixelColour (x, y);
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
    };
    double across = 0.0, down = 0.0;
    for (int y = area.getY(); y + 3 < area.getBottom(); ++y)
        for (int x = area.getX(); x + 3 < area.getRight(); ++x)
        {
            const double here = level (x, y);
            across += std::abs (level (x + 3, y) - here);
            down += std::abs (level (x, y + 3) - here);
        }
    look.streaks = down > 0.0 ? across / down : 0.0;
    return look;
}

/** The shots at half size in rows of five (a scene a row), each with its name above it. */
void contactSheet (const std::vector<std::pair<juce::String, juce::Image>>& shots, const juce::File& file)
{
    const int w = shots.front().second.getWidth() / 2, h = shots.front().second.getHeight() / 2;
    const int columns = 5, rows = ((int) shots.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * (w + 8) + 8, rows * (h + 26) + 8, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (40, 40, 40));
    g.setFont (14.0f);
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const int x = 8 + (int) (i % columns) * (w + 8), y = 8 + (int) (i / columns) * (h + 26);
        g.setColour (juce::Colour (230, 230, 230));
        g.drawText ("standalone " + shots[i].first, x, y, w, 18, juce::Justification::centredLeft);
        g.drawImage (shots[i].second, x, y + 18, w, h, 0, 0, shots[i].second.getWidth(), shots[i].second.getHeight());
    }
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (sheet, out);
}
} // namespace

TEST (StandaloneWindow, StormOverTheBirdInBothThemes)
{
    // The saved worlds the real-host shots start from, in this process's own HOME.
    const auto temp = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("worlds");
    ASSERT_TRUE (temp.createDirectory());
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray { VELTRANE_SHOT_WORLDS, temp.getFullPathName() }));
        ASSERT_TRUE (tool.waitForProcessToFinish (60000));
        ASSERT_EQ (tool.getExitCode(), 0u);
    }

    juce::StandaloneFilterWindow window ("veltrane", juce::Colours::black, nullptr, false);
    window.getDeviceManager().closeAudioDevice();
    auto& player = window.getPluginHolder()->player;
    auto* ours = dynamic_cast<SkerrowsProcessor*> (window.getAudioProcessor());
    ASSERT_NE (ours, nullptr);
    auto& game = *ours->game;

    // Low quality: a frame on the software GL stays short; the weather is drawn alike.
    for (auto* p : ours->getParameters())
        if (p->getName (64) == "quality")
            p->setValueNotifyingHost (0.0f);

    window.setTopLeftPosition (30, 30);
    window.setVisible (true);

    std::atomic<int> job { noJob };
    std::atomic<bool> holdFlash { false };
    StandInDevice device;
    player.audioDeviceAboutToStart (&device);
    juce::AudioBuffer<float> out (2, blockSize);
    float* const channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };
    blocktimes::TimedAudioThread audio ([&]
    {
        if (const int j = job.load(); j != noJob)
        {
            applyWeather (game, j);
            job.store (noJob);
        }
        if (holdFlash.load())
            game.flash = 1.0f;
        player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, blockSize, {});
    }, sampleRate, blockSize, 20000);

    ASSERT_TRUE (frameDrawn (60000)) << "the window drew nothing";

    skerrows::Snapshot s {};
    const auto waitFor = [&] (auto&& holds, int timeoutMs)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < until)
        {
            runMessages (50);
            game.readSnapshot (s);
            if (holds())
                return true;
        }
        return false;
    };
    const auto weather = [&] (int j)
    {
        job.store (j);
        return waitFor ([&] { return job.load() == noJob; }, 5000);
    };

    const auto shots = juce::File (VELTRANE_BINARY_DIR).getChildFile ("host-shots");
    ASSERT_TRUE (shots.createDirectory());
    std::vector<std::pair<juce::String, juce::Image>> sheet;
    const auto shoot = [&] (const juce::String& name)
    {
        // Frames drawn after the change, so the header and the picture agree.
        for (int i = 0; i < 3; ++i)
            frameDrawn (20000);
        auto* editor = dynamic_cast<SkerrowsEditor*> (ours->getActiveEditor());
        const auto file = shots.getChildFile ("standalone-" + name + ".png");
        juce::Image image;
        if (editor != nullptr && screengrab::grab (editor->getScreenBounds(), file))
            image = juce::ImageFileFormat::loadFrom (file);
        // A shot taken again replaces its last one on the sheet.
        if (image.isValid() && ! sheet.empty() && sheet.back().first == name)
            sheet.back().second = image;
        else if (image.isValid())
            sheet.emplace_back (name, image);
        return image;
    };

    // The play surface's upper quarter (sky in both scenes) and the rest of it, from design
    // units (the editor's 560) into the shot's pixels.
    const auto sky = [] (const juce::Image& i) { return inShot (i, { 12, 42, 536, 120 }); };
    const auto ground = [] (const juce::Image& i) { return inShot (i, { 12, 162, 536, 360 }); };

    auto* editor = dynamic_cast<SkerrowsEditor*> (ours->getActiveEditor());
    ASSERT_NE (editor, nullptr);

    std::int64_t stormMark = 0;
    /** The weather layer's notes since the storm was placed: held rumbles, claps, rain notes. */
    struct Sounds { int rumbles = 0, claps = 0, rain = 0; };
    const auto stormSounds = [&]
    {
        Sounds found;
        const int thunder = skerrows::Game::nearestNote (s.tonic, 36);
        for (std::int64_t i = stormMark; i < game.playedCount.load(); ++i)
        {
            skerrows::PlayedNoteCopy n;
            if (! game.readPlayed (i, n) || n.channel != 5)
                continue;
            // The rumble is held at a softer velocity than a clap's.
            if (n.note == thunder && n.end < 0.0 && n.velocity < 100)
                ++found.rumbles;
            else if (n.note == thunder)
                ++found.claps;
            else if (n.note >= 60)
                ++found.rain;
        }
        return found;
    };

    /** A saved world opened, its sky cleared, then a storm over the bird: each shot in both
        themes (the theme is switched as a click on the title switches it), then compared. */
    const auto scene = [&] (const char* name, bool byDay)
    {
        const auto file = temp.getChildFile (juce::String (name) + ".skerrows");
        skerrows::WorldRecord record {};
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes) && bytes.getSize() == sizeof (record)) << name;
        bytes.copyTo (&record, 0, sizeof (record));

        ASSERT_TRUE (ours->loadWorldFrom (file)) << name;
        ASSERT_TRUE (waitFor ([&]
        {
            // A flying bird has moved on a little by the time the snapshot is read.
            return std::hypot (skerrows::wrapDx (s.x, record.x), skerrows::wrapDz (s.z, record.z)) < 200.0
                && (s.onLand != 0) == (record.onLand != 0) && s.pickState == 0;
        }, 10000)) << "the world " << name << " was not adopted";

        ASSERT_TRUE (weather (clearSky));
        ASSERT_TRUE (waitFor ([&] { return s.cloudCount == 0 && s.sky2[1] < 0.02f && s.sky2[2] < 0.02f && s.sky2[3] < 0.02f; }, 15000))
            << name << ": the sky did not clear: " << s.cloudCount << " cells, fog " << s.sky2[1] << ", rain "
            << s.sky2[2] << ", storm " << s.sky2[3];
        const juce::String tag = byDay ? "" : "-night";
        const juce::String first = editor->theme.light ? "-light" : "-dark";
        const juce::String second = editor->theme.light ? "-dark" : "-light";
        const auto clearFirst = shoot ("clear" + tag + first);
        editor->switchLightDark();
        const auto clearSecond = shoot ("clear" + tag + second);

        stormMark = game.playedCount.load();
        ASSERT_TRUE (weather (stormOverBird));
        ASSERT_TRUE (waitFor ([&] { return s.sky2[3] > 0.9f; }, 15000)) << name << ": the storm level rose only to " << s.sky2[3];
        EXPECT_GT (s.sky2[2], 0.9f) << name << ": a storm rains";
        EXPECT_GE (s.cloudCount, 1) << name;
        const auto stormSecond = shoot ("storm" + tag + second);
        editor->switchLightDark();
        const auto stormFirst = shoot ("storm" + tag + first);

        for (const auto& [clear, storm] : { std::pair { clearFirst, stormFirst }, std::pair { clearSecond, stormSecond } })
        {
            ASSERT_TRUE (clear.isValid() && storm.isValid()) << name;
            const auto a = lookOf (clear, sky (clear)), b = lookOf (storm, sky (storm));
            const auto ga = lookOf (clear, ground (clear)), gb = lookOf (storm, ground (storm));
            std::cout << name << ": sky brightness " << a.brightness << " -> " << b.brightness << ", colour " << a.colour
                      << " -> " << b.colour << "; below " << ga.brightness << " -> " << gb.brightness << ", colour "
                      << ga.colour << " -> " << gb.colour << "; streaks " << a.streaks << " -> " << b.streaks << ", "
                      << ga.streaks << " -> " << gb.streaks << "\n";

            // What the picture does in a storm: the rain it brings falls in streaks over sky and
            // ground, and its gloom dims the light; by day the sky goes to grey and the colours
            // fade. Measured on llvmpipe: streaks up by 0.06..0.16, the ground 14..20% darker,
            // by day the sky 35% darker and the ground's colour down by 60%.
            EXPECT_GT (b.streaks, a.streaks + 0.03) << name << ": no rain streaks over the sky";
            EXPECT_GT (gb.streaks, ga.streaks + 0.03) << name << ": no rain streaks over the ground";
            EXPECT_LT (gb.brightness, 0.95 * ga.brightness) << name << ": the storm does not dim the ground";
            if (byDay)
            {
                EXPECT_LT (b.brightness, 0.8 * a.brightness) << name << ": the storm does not darken the sky";
                EXPECT_LT (gb.colour, 0.6 * ga.colour) << name << ": the storm's grey light does not fade the colours";
            }
        }

        if (byDay)
        {
            // The day's storm is this game's first: its first clap comes five seconds in.
            EXPECT_TRUE (waitFor ([&] { return stormSounds().claps > 0; }, 12000)) << "no thunder clap in the storm";

            // Lightning, the flash held lit from the audio thread: the bolt comes down from the
            // storm cloud to the land and lights the air around it.
            // The picture puts each new flash's bolt at another place under the cloud, maybe
            // out of sight: up to four flashes, until one shows. The bolt is near white, like
            // only the bird and the hint in the unlit shot; measured: about 450 pixels more.
            constexpr int boltPixels = 150;
            const int unlit = lookOf (stormFirst, inShot (stormFirst, playSurface)).white;
            int lit = unlit;
            for (int flash = 0; flash < 4 && lit < unlit + boltPixels; ++flash)
            {
                ASSERT_TRUE (waitFor ([&] { return s.flash == 0.0f; }, 5000));
                frameDrawn (20000);
                holdFlash.store (true);
                EXPECT_TRUE (waitFor ([&] { return s.flash > 0.5f; }, 5000));
                const auto shot = shoot ("storm-lightning" + first);
                holdFlash.store (false);
                ASSERT_TRUE (shot.isValid());
                lit = lookOf (shot, inShot (shot, playSurface)).white;
                std::cout << "lightning " << flash << ": near-white pixels " << unlit << " -> " << lit << "\n";
            }
            EXPECT_GE (lit, unlit + boltPixels) << "no lightning bolt in four flashes";
        }

        const auto sounds = stormSounds();
        EXPECT_EQ (sounds.rumbles, 1) << name << ": the thunder rumble is held while the storm lasts";
        EXPECT_GE (sounds.rain, 5) << name << ": rain notes while the storm lasts";
    };

    scene ("day", true);
    if (! HasFatalFailure())
        scene ("night", false);

    contactSheet (sheet, shots.getChildFile ("standalone-storm-contact-sheet.png"));

    window.clearContentComponent();
    runMessages (500);
    audio.stop();
    player.audioDeviceStopped();
}
