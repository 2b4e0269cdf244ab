#pragma once

namespace skerrows
{

/** Message thread. The GL render thread shares the X connection, and a reply it waits for can
    pull the window's input into Xlib's queue and leave the socket empty; the event loop waits
    on the socket, so that input would wait for the next event to arrive (two clicks that
    toggle then come in together). Runs the connection's callback when Xlib holds events.
    Does nothing without an X display. */
void dispatchQueuedXEvents();

} // namespace skerrows
