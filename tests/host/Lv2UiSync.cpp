// A minimal LV2 host of its own, written against the LV2 headers alone, that loads the built
// bundle's plug-in and UI as jalv and Ardour do and checks that the host's control ports and
// the plug-in's parameters stay in step:
//  - a state restored behind the ports (a preset of the plug-in's state alone) is not undone by
//    the ports' unchanged values, and the open UI writes the restored values to the host;
//  - a value the host writes to a port becomes the parameter's value;
//  - parameters nobody changed are never written.
//
//   veltrane_lv2_ui_sync <path of veltrane.lv2> <plug-in URI>
//
// Needs an X display (the UI is the plug-in's editor in a window of this host).

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
// The parameters' ports as the bundle declares them: after two audio outputs, the two atom
// ports, latency, free-wheeling and enabled.
constexpr uint32_t firstParameterPort = 7;
constexpr int numParameters = 4;
constexpr std::array<float, numParameters> defaults { 3.0f, 35.0f, 1.0f, 0.0f };   // density, fx, quality, volume
constexpr uint32_t fxPort = firstParameterPort + 1, volumePort = firstParameterPort + 3;

int failures = 0;

// As toolkit hosts do, an X error is counted and the host goes on (Xlib's default ends it).
int xErrors = 0;

int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

void expect (bool ok, const std::string& what)
{
    if (! ok)
    {
        ++failures;
        std::fprintf (stderr, "FAIL: %s\n", what.c_str());
    }
}

struct UridMap
{
    std::vector<std::string> uris;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        for (size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return (LV2_URID) (i + 1);
        self.uris.emplace_back (uri);
        return (LV2_URID) self.uris.size();
    }
};

/** The processor's host state (JUCE's copyXmlToBinary of its parameter tree) in JUCE's base64. */
std::string pluginState (float fx, float volume)
{
    char xml[512];
    std::snprintf (xml, sizeof (xml),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <skerrows editorSize=\"784\">"
                   "<PARAM id=\"density\" value=\"3.0\"/><PARAM id=\"fx\" value=\"%g\"/>"
                   "<PARAM id=\"quality\" value=\"1.0\"/><PARAM id=\"volume\" value=\"%g\"/></skerrows>",
                   (double) fx, (double) volume);
    std::vector<uint8_t> data;
    const auto put32 = [&] (uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back ((uint8_t) (v >> (8 * i))); };
    put32 (0x21324356u);
    put32 ((uint32_t) std::strlen (xml));
    data.insert (data.end(), xml, xml + std::strlen (xml) + 1);

    // Six bits at a time from the lowest bit of the whole block, read as one little-endian number.
    static const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string (data.size()) + ".";
    const size_t bits = data.size() * 8;
    for (size_t bit = 0; bit < bits; bit += 6)
    {
        unsigned value = 0;
        for (size_t b = 0; b < 6 && bit + b < bits; ++b)
            value |= (unsigned) ((data[(bit + b) / 8] >> ((bit + b) % 8)) & 1u) << b;
        text += alphabet[value];
    }
    return text;
}

struct StateSource
{
    std::string text;
    LV2_URID key, type;
};

const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& source = *static_cast<const StateSource*> (handle);
    if (key != source.key)
        return nullptr;
    *size = source.text.size() + 1;
    *type = source.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return source.text.c_str();
}

/** What the UI wrote to the host's control ports. */
struct Writes
{
    std::vector<std::pair<uint32_t, float>> list;

    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
        {
            float value;
            std::memcpy (&value, buffer, sizeof (float));
            static_cast<Writes*> (controller)->list.emplace_back (port, value);
        }
    }

    bool has (uint32_t port, float value) const
    {
        for (const auto& w : list)
            if (w.first == port && std::abs (w.second - value) < 1.0e-3f)
                return true;
        return false;
    }

    std::string describe() const
    {
        std::string text;
        for (const auto& w : list)
            text += " " + std::to_string (w.first) + "=" + std::to_string (w.second);
        return text.empty() ? " nothing" : text;
    }
};

struct Host
{
    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::map };
    int32_t maxBlock = (int32_t) blockSize;
    std::vector<LV2_Options_Option> options;

    std::array<std::vector<float>, 2> audio { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<uint8_t> input = std::vector<uint8_t> (4096), output = std::vector<uint8_t> (65536);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::array<float, numParameters> controls = defaults;

    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle instance = nullptr;

    void run()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
        in->atom.type = UridMap::map (&urids, LV2_ATOM__Sequence);
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->body.unit = 0;
        in->body.pad = 0;
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = 0;
        out->atom.size = (uint32_t) (output.size() - sizeof (LV2_Atom));
        plugin->run (instance, blockSize);
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <veltrane.lv2> <plug-in URI>\n", argv[0]);
        return 2;
    }
    const std::string bundle = std::string (argv[1]) + "/", uri = argv[2];

    // The plug-in keeps its world in HOME: a folder of this run's own.
    char home[] = "/tmp/veltrane-lv2-ui-XXXXXX";
    if (mkdtemp (home) == nullptr || setenv ("HOME", home, 1) != 0)
        return 1;

    XSetErrorHandler (countXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "FAIL: no X display\n");
        return 1;
    }

    void* library = dlopen ((bundle + "libveltrane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf (stderr, "FAIL: %s\n", dlerror());
        return 1;
    }
    auto* pluginEntry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    auto* uiEntry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    if (pluginEntry == nullptr || uiEntry == nullptr || pluginEntry (0) == nullptr || uiEntry (0) == nullptr
        || uri != pluginEntry (0)->URI)
    {
        std::fprintf (stderr, "FAIL: the bundle's binary does not describe %s and its UI\n", uri.c_str());
        return 1;
    }

    Host host;
    host.plugin = pluginEntry (0);
    host.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, host.map.map (&host.urids, LV2_BUF_SIZE__maxBlockLength),
                              sizeof (int32_t), host.map.map (&host.urids, LV2_ATOM__Int), &host.maxBlock });
    host.options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    const LV2_Feature mapFeature { LV2_URID__map, &host.map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, host.options.data() };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    host.instance = host.plugin->instantiate (host.plugin, sampleRate, bundle.c_str(), features);
    if (host.instance == nullptr)
    {
        std::fprintf (stderr, "FAIL: the plug-in did not instantiate\n");
        return 1;
    }
    host.plugin->connect_port (host.instance, 0, host.audio[0].data());
    host.plugin->connect_port (host.instance, 1, host.audio[1].data());
    host.plugin->connect_port (host.instance, 2, host.input.data());
    host.plugin->connect_port (host.instance, 3, host.output.data());
    host.plugin->connect_port (host.instance, 4, &host.latency);
    host.plugin->connect_port (host.instance, 5, &host.freeWheeling);
    host.plugin->connect_port (host.instance, 6, &host.enabled);
    for (uint32_t i = 0; i < (uint32_t) numParameters; ++i)
        host.plugin->connect_port (host.instance, firstParameterPort + i, &host.controls[i]);
    host.plugin->activate (host.instance);
    for (int i = 0; i < 4; ++i)
        host.run();

    // A preset of the plug-in's state alone: fx 80 and volume -12, the ports left as they are.
    const auto* state = static_cast<const LV2_State_Interface*> (host.plugin->extension_data (LV2_STATE__interface));
    StateSource source { pluginState (80.0f, -12.0f), host.map.map (&host.urids, (uri + ":StateString").c_str()),
                         host.map.map (&host.urids, LV2_ATOM__String) };
    expect (state != nullptr && state->restore (host.instance, retrieve, &source, 0, features) == LV2_STATE_SUCCESS,
            "the state restore failed");
    for (int i = 0; i < 4; ++i)
        host.run();

    // The UI in a window of the host's, told the ports' values as a host does at the start.
    const Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 800, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    Writes writes;
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, host.instance };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] { &mapFeature, &instanceFeature, &parentFeature, &idleFeature, nullptr };
    const auto* ui = uiEntry (0);
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle uiHandle = ui->instantiate (ui, uri.c_str(), bundle.c_str(), Writes::write, &writes, &widget, uiFeatures);
    if (uiHandle == nullptr)
    {
        std::fprintf (stderr, "FAIL: the UI did not instantiate\n");
        return 1;
    }
    for (uint32_t i = 0; i < (uint32_t) numParameters; ++i)
        ui->port_event (uiHandle, firstParameterPort + i, sizeof (float), 0, &host.controls[i]);

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    expect (idle != nullptr, "the UI has no idle interface");
    const auto idleFor = [&] (int times)
    {
        for (int i = 0; idle != nullptr && i < times; ++i)
        {
            idle->idle (uiHandle);
            host.run();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };

    idleFor (20);
    expect (writes.has (fxPort, 80.0f) && writes.has (volumePort, -12.0f),
            "the UI did not write the restored fx 80 and volume -12 to the host; it wrote" + writes.describe());
    expect (writes.list.size() <= 2, "the UI wrote more than the two restored values:" + writes.describe());

    // The host takes the UI's values, then moves fx itself (without telling the UI): the
    // parameter follows the port, which the UI, still holding 80, reports back.
    host.controls[1] = 80.0f;
    host.controls[3] = -12.0f;
    idleFor (5);
    writes.list.clear();
    host.controls[1] = 20.0f;
    idleFor (20);
    expect (writes.has (fxPort, 20.0f) && writes.list.size() == 1,
            "fx 20 from the host's port did not reach the parameter; the UI wrote" + writes.describe());

    ui->cleanup (uiHandle);
    host.plugin->deactivate (host.instance);
    host.plugin->cleanup (host.instance);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);

    std::printf ("%d X errors of the plug-in's window code ignored\n", xErrors);
    std::printf ("%s\n", failures == 0 ? "the host's ports and the plug-in's parameters stay in step" : "FAILED");
    return failures == 0 ? 0 : 1;
}
