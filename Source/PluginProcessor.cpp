#include "PluginProcessor.h"
#include "PluginEditor.h"

#include "AppFolders.h"
#include "SoundPack.h"
#include "kit/NumberText.h"
#include "kit/Utf8Check.h"
#include "kit/XmlCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
    juce::String volumeText (float v, int)
    {
        if (v > 0.05f)
            return "+" + juce::String (v, 1) + " drive";
        return juce::String (v, 1) + " db";
    }

    // atoi of JUCE text: leading blanks, an optional sign, digits; saturates instead of overflowing.
    int parseInt (const juce::String& text)
    {
        auto s = text.trimStart();
        auto p = s.getCharPointer();
        bool negative = false;
        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        juce::int64 value = 0;
        while (juce::CharacterFunctions::isDigit (*p))
        {
            value = value * 10 + (juce::int64) (p.getAndAdvance() - '0');
            if (value > std::numeric_limits<int>::max())
            {
                value = (juce::int64) std::numeric_limits<int>::max() + (negative ? 1 : 0);
                break;
            }
        }

        return (int) (negative ? -value : value);
    }

    // JUCE keeps every copy of a repeated attribute, reads the first and writes them all
    // back; only the first is kept, so the state written is the state read.
    juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree)
    {
        juce::ValueTree out (tree.getType());
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! out.hasProperty (name))
                out.setProperty (name, tree.getProperty (name), nullptr);
        }
        for (const auto& child : tree)
            out.appendChild (withoutRepeatedProperties (child), nullptr);
        return out;
    }

    // JUCE reads a property as a double when it is cast to a number or compared with one, and
    // its reader gathers the exponent in an int: no property may hold an overlong one.
    bool propertiesReadAsFittingNumbers (const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (ombry::readsWithOverlongExponent (tree.getProperty (tree.getPropertyName (i)).toString()))
                return false;
        for (const auto& child : tree)
            if (! propertiesReadAsFittingNumbers (child))
                return false;
        return true;
    }

    juce::String readSmallTextFile (const juce::File& file, juce::int64 maxSize, bool& ok)
    {
        ok = false;
        if (! file.existsAsFile() || file.getSize() > maxSize)
            return {};

        juce::MemoryBlock block;
        if (! file.loadFileAsData (block) || (juce::int64) block.getSize() > maxSize)
            return {};

        ok = true;
        return SkerrowsProcessor::textFromFileBytes (block.getData(), block.getSize());
    }
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout SkerrowsProcessor::createLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { skerrows::id::density, 1 }, "chord density",
                                                        StringArray { "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x" }, 3));

    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { skerrows::id::fx, 1 }, "fx",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 35.0f,
                                                       AudioParameterFloatAttributes().withStringFromValueFunction (
                                                           [] (float v, int) { return String (juce::roundToInt (v)); })));

    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { skerrows::id::quality, 1 }, "quality",
                                                        StringArray { "low", "high" }, 1));

    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { skerrows::id::volume, 1 }, "level",
                                                       NormalisableRange<float> (-36.0f, 6.0f, 0.0f, 1.6f), 0.0f,
                                                       AudioParameterFloatAttributes().withStringFromValueFunction (volumeText)));
    return layout;
}

SkerrowsProcessor::SkerrowsProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "skerrows", createLayout())
{
    densityParam = apvts.getRawParameterValue (skerrows::id::density);
    fxParam = apvts.getRawParameterValue (skerrows::id::fx);
    qualityParam = apvts.getRawParameterValue (skerrows::id::quality);
    volumeParam = apvts.getRawParameterValue (skerrows::id::volume);

    // One live copy per process (the claim) and per user account (the lock).
    static std::atomic<SkerrowsProcessor*> owner { nullptr };
    SkerrowsProcessor* expected = nullptr;
    if (owner.compare_exchange_strong (expected, this))
        worldOwner = worldLock.enter();
    else
        worldOwner = false;
    ownerSlot = &owner;

    game = std::make_unique<skerrows::Game>();
    game->birdRequest.store (1);
    game->tonicRequest.store (2);
    game->densityChoice.store (3);
    game->spaceAmount.store (0.35f);
    game->paused.store (0);
    game->pickAspect.store (536.0f / 480.0f);
    game->selectedThing.store (-1);
    game->flyToThing.store (-1);
    game->auditionProgram.store (-1);
    game->recordedSet.store (1);
    game->seedRequest.store (juce::Random::getSystemRandom().nextInt() | 1);
    game->bankLoaded = game->sampler.attach (soundPack->data(), soundPack->size()) ? 1 : 0;

    game->prepare (48000.0);
    scratchL.assign ((size_t) defaultScratchSamples, 0.0f);
    scratchR.assign ((size_t) defaultScratchSamples, 0.0f);

    if (! worldOwner)
        game->paused.store (1);

    const auto folder = worldFolder();
    loadWorldFrom (folder.getChildFile ("world.skerrows"));

    bool ok = false;
    auto palette = readSmallTextFile (folder.getChildFile ("sound palette.txt"), maxTextFileSize, ok);
    if (ok)
        applyPaletteText (palette);

    auto hints = readSmallTextFile (folder.getChildFile ("hints.txt"), maxTextFileSize, ok);
    if (ok)
        applyHintsText (hints);

    startTimer (20000);
}

SkerrowsProcessor::~SkerrowsProcessor()
{
    stopTimer();

    if (worldOwner && audioStarted.load())
        saveWorldTo (worldFolder().getChildFile ("world.skerrows"));

    if (worldOwner)
        worldLock.exit();

    SkerrowsProcessor* self = this;
    ownerSlot->compare_exchange_strong (self, nullptr);

    scratchL = {};
    scratchR = {};
    game.reset();
}

void SkerrowsProcessor::applyPaletteText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);

    for (const auto& line : lines)
    {
        const auto key = line.upToLastOccurrenceOf ("=", false, false);
        const int value = parseInt (line.fromLastOccurrenceOf ("=", false, false));

        if (key == "sound set")
        {
            game->recordedSet.store (value != 0 ? 1 : 0);
            continue;
        }

        for (int i = 0; i < skerrows::numTones; ++i)
            if (key == skerrows::kTones[i].name)
                game->tonePrograms[i].store (juce::jlimit (0, 127, value));
    }
}

juce::String SkerrowsProcessor::textFromFileBytes (const void* data, size_t size)
{
    // JUCE reads one byte past the end of a text that is a byte-order mark and nothing else,
    // so the bytes are copied with a zero after them. UTF-8 that is not well formed reads as
    // no text (JUCE's strings overrun their storage on overlong forms).
    if (data == nullptr || size == 0 || size > (size_t) maxTextFileSize)
        return {};

    const auto* raw = static_cast<const unsigned char*> (data);
    const bool utf16 = size >= 2 && ((raw[0] == 0xff && raw[1] == 0xfe) || (raw[0] == 0xfe && raw[1] == 0xff));
    const size_t bom = size >= 3 && raw[0] == 0xef && raw[1] == 0xbb && raw[2] == 0xbf ? 3 : 0;

    if (! utf16 && ! ombry::isWellFormedUtf8 (static_cast<const char*> (data) + bom, size - bom))
        return {};

    juce::MemoryBlock bytes (data, size);
    bytes.append ("", 1);
    return juce::String::createStringFromData (bytes.getData(), (int) size);
}

void SkerrowsProcessor::applyHintsText (const juce::String& text)
{
    game->hintsSeen.store (parseInt (text) & 15);
}

//==============================================================================
juce::File SkerrowsProcessor::worldFolder() const { return veltraneFolder(); }

bool SkerrowsProcessor::saveWorldTo (const juce::File& file)
{
    // Until audio has run, the published record still shows the world built from the seed.
    if (! audioStarted.load() || file == juce::File())
        return false;

    auto record = std::make_unique<skerrows::WorldRecord>();
    game->readPublishedWorld (*record);
    if (record->magic != skerrows::WorldRecord::magicValue)
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    // A file that failed to load is the user's world all the same: moved aside, once,
    // before anything is written over it. Should the move fail, nothing is written.
    if (unreadWorlds.contains (file))
    {
        if (file.existsAsFile() && ! file.moveFileTo (unreadableWorldFor (file)))
            return false;
        unreadWorlds.removeFirstMatchingValue (file);
    }

    // Written through a temporary file that replaces the target only once it is whole.
    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (record.get(), sizeof (skerrows::WorldRecord)))
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

namespace
{
    bool readWorldFile (const juce::File& file, skerrows::WorldRecord& record)
    {
        if (file == juce::File() || ! file.existsAsFile() || file.getSize() > SkerrowsProcessor::maxWorldFileSize)
            return false;

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > SkerrowsProcessor::maxWorldFileSize)
            return false;

        return skerrows::WorldRecord::fromFileBytes (bytes.getData(), bytes.getSize(), record);
    }
}

juce::File SkerrowsProcessor::unreadableWorldFor (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension() + " (unreadable";
    for (int n = 1; n <= 1000; ++n)
    {
        const auto aside = file.getSiblingFile (name + (n > 1 ? " " + juce::String (n) : juce::String()) + ")"
                                                + file.getFileExtension());
        if (! aside.exists())
            return aside;
    }
    return {};
}

bool SkerrowsProcessor::loadWorldFrom (const juce::File& file)
{
    auto record = std::make_unique<skerrows::WorldRecord>();
    if (! readWorldFile (file, *record))
    {
        if (file.existsAsFile())
            unreadWorlds.addIfNotAlreadyThere (file);
        return false;
    }

    unreadWorlds.removeFirstMatchingValue (file);
    game->stageWorld (*record);
    game->birdRequest.store (juce::jlimit (0, 6, (int) record->mode));
    game->tonicRequest.store (((record->tonic % 12) + 12) % 12);
    return true;
}

void SkerrowsProcessor::timerCallback()
{
    if (worldOwner)
        saveWorldTo (worldFolder().getChildFile ("world.skerrows"));
}

//==============================================================================
bool SkerrowsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* SkerrowsProcessor::createEditor()
{
    return new SkerrowsEditor (*this);
}

void SkerrowsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("editorSize", editorSize.load(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SkerrowsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || sizeInBytes > maxStateBytes)
        return;

    // JUCE's XML parser recurses once per level, steps over a UTF-8 sequence cut short by the
    // text's end and can loop on a misplaced processing instruction, so the very text
    // getXmlFromBinary would parse is checked first.
    if (sizeInBytes > 8)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto length = std::min ((size_t) sizeInBytes - 8, declared);
        if (! ombry::isWellFormedUtf8 (bytes + 8, length)
            || ! ombry::xmlIsSafeToParse (std::string_view (bytes + 8, length), maxStateDepth, maxStateTags))
            return;
    }

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = withoutRepeatedProperties (juce::ValueTree::fromXml (*xml));
    if (! tree.isValid() || tree.getType() != apvts.state.getType() || ! propertiesReadAsFittingNumbers (tree))
        return;

    // As JUCE would take it, but said in the tree, so that the next state written is the one
    // read: a parameter without an element keeps its value, one without a value takes its
    // default, a value that is not a finite number leaves its parameter as it was, and the
    // others are held to the parameter's range.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (! tree.getChildWithProperty ("id", withId->paramID).isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", withId->paramID },
                                                              { "value", apvts.getRawParameterValue (withId->paramID)->load() } }),
                                  nullptr);

    // JUCE joins every child to the parameter its id names, whatever the child's type.
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (auto* current = apvts.getRawParameterValue (id))
        {
            const auto range = apvts.getParameterRange (id);
            const float value = child.hasProperty ("value") ? (float) child.getProperty ("value")
                                                            : range.convertFrom0to1 (apvts.getParameter (id)->getDefaultValue());
            child.setProperty ("value", std::isfinite (value) ? range.snapToLegalValue (value) : current->load(), nullptr);
        }
    }

    apvts.replaceState (tree);
    const int size = tree.hasProperty ("editorSize") ? (int) tree.getProperty ("editorSize") : defaultEditorSize;
    editorSize.store (juce::jlimit (minEditorSize, maxEditorSize, size));
}

//==============================================================================
void SkerrowsProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (! game->prepare (sampleRate))
        return;

    outputStage.prepare (sampleRate);

    // Longer host blocks are rendered in pieces of this size (processBlock).
    const size_t size = (size_t) std::clamp (maximumExpectedSamplesPerBlock, 64, maxScratchSamples);
    scratchL.assign (size, 0.0f);
    scratchR.assign (size, 0.0f);
}

void SkerrowsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    auto& g = *game;
    g.beginBlock();

    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    hostTempo.store (*bpm);

    const int n = buffer.getNumSamples();

    g.densityChoice.store ((int) std::lround (densityParam->load()));
    g.spaceAmount.store (fxParam->load() / 100.0f);

    // The game renders up to each host note, takes it there, and goes on from it: the note
    // sounds, echoes and is recorded at its own sample. A block longer than the prepared size
    // is rendered in pieces of the scratch size; MIDI the game queues in a piece is moved to
    // that piece's place in the block.
    const int piece = (int) std::min<size_t> (scratchL.size(), (size_t) std::numeric_limits<int>::max());
    const int channels = buffer.getNumChannels();
    const float levelDb = volumeParam->load();
    int rendered = 0;

    auto renderTo = [&] (int end)
    {
        while (rendered < end && piece > 0)
        {
            const int start = rendered;
            const int length = std::min (piece, end - start);
            rendered += length;
            const size_t queued = g.midiOutQueue.size();

            g.process (scratchL.data(), scratchR.data(), length);
            outputStage.process (scratchL.data(), scratchR.data(), length, levelDb);

            for (size_t i = queued; i < g.midiOutQueue.size(); ++i)
                g.midiOutQueue[i].offset += start;

            if (channels >= 1)
                buffer.copyFrom (0, start, scratchL.data(), length);
            if (channels >= 2)
                buffer.copyFrom (1, start, scratchR.data(), length);
        }
    };

    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        if (meta.numBytes < 3)
            continue;

        const int status = data[0] & 0xF0;
        const int key = data[1] & 0x7F;
        const bool press = status == 0x90 && data[2] > 0;
        const bool release = status == 0x80 || (status == 0x90 && data[2] == 0);
        if (! press && ! release)
            continue;

        // Events are in time order; one outside the block is taken at its nearer end.
        const int at = juce::jlimit (0, std::max (0, n - 1), meta.samplePosition);
        renderTo (std::max (rendered, at));
        g.midiOffset = at;

        auto& slot = g.midiInNotes[key];
        g.end (slot);
        slot = skerrows::NoteHandle();

        if (press)
            slot = g.on (skerrows::kindYourPlaying, key, (float) data[2] / 127.0f, 900.0f, -1);
    }

    midi.clear();
    renderTo (n);
    audioStarted.store (true);

    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, n);

    for (const auto& m : g.midiOutQueue)
    {
        const auto message = juce::MidiMessage (m.status, m.data1, m.data2);
        midi.addEvent (message, juce::jlimit (0, std::max (0, n - 1), (int) m.offset));
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SkerrowsProcessor();
}
