// What a window shows on the X screen, read back through a connection of the test's own: a
// cheap check, for every window a test opens, that its picture came up. Include after gtest
// and JUCE (Xlib's macros clash with both).

#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>
#include <string>

namespace windowpixels
{
/** Of a grid of points, how many showed pure black and how many were read. */
struct Probe
{
    int black = 0;
    int read = 0;

    double blackFraction() const { return read > 0 ? (double) black / (double) read : 1.0; }
};

/** Reads the screen's area (x, y, width, height) once and looks at every step-th pixel of it,
    leaving out those inside the area's hole (hx, hy, hw, hh, relative to the area). Pure black
    is what the hosts' and the wrappers' own fills behind a plug-in's view show where the view
    drew nothing or does not reach; the editor's paper and every picture are never quite it. */
inline Probe probe (Display* display, int x, int y, int width, int height,
                    int hx = 0, int hy = 0, int hw = 0, int hh = 0, int step = 8)
{
    Probe result;
    if (display == nullptr || width <= 0 || height <= 0)
        return result;

    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned int) width,
                               (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return result;

    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        return mask != 0 ? (pixel & mask) * 255 / mask : 0;
    };

    for (int py = step / 2; py < height; py += step)
        for (int px = step / 2; px < width; px += step)
        {
            if (px >= hx && px < hx + hw && py >= hy && py < hy + hh)
                continue;
            const auto pixel = XGetPixel (image, px, py);
            ++result.read;
            if (channel (pixel, image->red_mask) <= 2 && channel (pixel, image->green_mask) <= 2
                && channel (pixel, image->blue_mask) <= 2)
                ++result.black;
        }

    XDestroyImage (image);
    return result;
}

/** The X windows from w down, with their geometry and map state. */
inline void printWindowTree (Display* display, Window w, int depth = 0)
{
    XWindowAttributes a {};
    XGetWindowAttributes (display, w, &a);
    std::cout << std::string ((size_t) depth * 2, ' ') << "0x" << std::hex << w << std::dec << " at " << a.x << ","
              << a.y << " " << a.width << "x" << a.height << (a.map_state == IsViewable ? " viewable" : " not viewable") << "\n";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree (display, w, &root, &parent, &children, &n) == 0)
        return;
    for (unsigned int i = 0; i < n; ++i)
        printWindowTree (display, children[i], depth + 1);
    if (children != nullptr)
        XFree (children);
}

/** Message thread. Runs messages until the editor's window shows the editor rather than black,
    at most timeoutMs, and says so; prints the window's tree when it stayed black. Only the
    paper around the picture's game area is looked at (the header, the footer and the frame's
    sides): whatever the world shows, that is never black once the editor drew. */
inline ::testing::AssertionResult showsEditor (Display* display, juce::Component& editor, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    Probe last;
    for (;;)
    {
        const auto area = editor.getScreenBounds();
        const auto w = area.getWidth(), h = area.getHeight();
        // The game area is (12, 42, 536, 480) of the 560-pixel design.
        last = probe (display, area.getX(), area.getY(), w, h, w * 12 / 560, h * 42 / 560, w * 536 / 560, h * 480 / 560);
        if (last.read > 0 && last.blackFraction() < 0.5)
            return ::testing::AssertionSuccess();
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    if (auto* peer = editor.getPeer())
        printWindowTree (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    return ::testing::AssertionFailure() << last.black << " of " << last.read << " points around the picture black after "
                                         << timeoutMs << " ms";
}
} // namespace windowpixels
