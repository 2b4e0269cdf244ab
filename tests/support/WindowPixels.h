// What a window shows on the X screen, read back through a connection of the test's own: a
// cheap check, for every window a test opens, that its picture came up.

#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
} // namespace windowpixels
