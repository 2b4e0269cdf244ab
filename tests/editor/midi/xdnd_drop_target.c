/* A window in a process of its own that accepts one file dropped on it over XDND (version 5),
   the way a host's track does: it reads the text/uri-list, decodes the first file URI
   strictly, reads that file and copies its bytes to OUT. Writes OUT.ready once its window is
   mapped. Exits 0 after a drop it could read, 1 on a bad drop, 2 on timeout.

   usage: xdnd_drop_target X Y WIDTH HEIGHT OUT TIMEOUT_SECONDS */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Gives -1 for anything that is not a hex digit, which the caller uses to refuse a broken escape. */
static int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* The path of the first file URI of a uri-list, percent-decoded; NULL when it is not a
   well-formed local file URI (characters that must be escaped count as malformed). */
static char* firstFilePath (const char* list, size_t length)
{
    size_t start = 0;
    while (start < length)
    {
        size_t end = start;
        /* Stops at either character of a CR LF pair. The LF then forms an empty line of its own,
           which the test for end > start passes over, as it does blank lines. Lines starting with
           # are comments. */
        while (end < length && list[end] != '\r' && list[end] != '\n')
            ++end;
        if (end > start && list[start] != '#')
        {
            const char* uri = list + start;
            size_t n = end - start;
            const char* prefix = "file://";
            /* The list is not searched further: the first line that is neither blank nor a comment
               decides. The length is tested first so that the comparison stays within the line. */
            if (n < 8 || strncmp (uri, prefix, 7) != 0)
                return NULL;
            uri += 7;
            n -= 7;
            if (n >= 9 && strncmp (uri, "localhost", 9) == 0)
            {
                uri += 9;
                n -= 9;
            }
            if (n == 0 || uri[0] != '/')
                return NULL;

            /* Decoding never makes the text longer, so the length of the URI plus the terminator
               is enough. */
            char* path = malloc (n + 1);
            size_t k = 0;
            for (size_t i = 0; i < n; ++i)
            {
                /* Unsigned, so bytes of 0x80 and above compare as greater than 0x7F and are
                   refused unless escaped. A plain char could be negative here. */
                const unsigned char c = (unsigned char) uri[i];
                if (c == '%')
                {
                    /* Two digits must follow the percent sign. In "/%4" the sign is at 1 and n is
                       3, so 1 + 2 >= 3 refuses it. */
                    if (i + 2 >= n)
                    {
                        free (path);
                        return NULL;
                    }
                    const int hi = hexValue (uri[i + 1]), lo = hexValue (uri[i + 2]);
                    /* %00 is refused as well, because a zero byte would end the path early for
                       every C function that reads it. */
                    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                    {
                        free (path);
                        return NULL;
                    }
                    /* "%20" gives 2 * 16 + 0 = 32, a space. The index moves on by two here and by
                       one more in the loop. */
                    path[k++] = (char) (hi * 16 + lo);
                    i += 2;
                }
                else if (c <= ' ' || c >= 0x7F || strchr ("\"<>\\^`{|}#?", c) != NULL)
                {
                    free (path);
                    return NULL;
                }
                else
                    path[k++] = (char) c;
            }
            path[k] = 0;
            /* The caller owns the path and frees it. */
            return path;
        }
        start = end + 1;
    }
    /* Reached when the list is empty or has only blank lines and comments. */
    return NULL;
}

/* Both replies, XdndStatus and XdndFinished, name the target window in the first value, so it is
   filled in here and the callers give the other four. With an empty event mask the message goes to
   the client that created the source window. The flush sends it before the program turns to other
   work. */
static void sendToSource (Display* d, Window source, Window self, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent e;
    memset (&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) self;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent (d, source, False, NoEventMask, &e);
    XFlush (d);
}

int main (int argc, char** argv)
{
    if (argc != 7)
    {
        fprintf (stderr, "usage: %s X Y WIDTH HEIGHT OUT TIMEOUT_SECONDS\n", argv[0]);
        return 1;
    }
    const char* out = argv[5];
    alarm ((unsigned) atoi (argv[6]));
    signal (SIGALRM, SIG_DFL);

    Display* d = XOpenDisplay (NULL);
    if (d == NULL)
        return 1;

    const Window root = DefaultRootWindow (d);
    const Window w = XCreateSimpleWindow (d, root, atoi (argv[1]), atoi (argv[2]), (unsigned) atoi (argv[3]),
                                          (unsigned) atoi (argv[4]), 0, 0, 0x808080);
    XSetWindowAttributes attributes;
    /* Has to be set before the window is mapped. The window manager then leaves it alone and it
       appears exactly at X Y, where the drop will be aimed. */
    attributes.override_redirect = True;
    XChangeWindowAttributes (d, w, CWOverrideRedirect, &attributes);

    const Atom xdndAware = XInternAtom (d, "XdndAware", False);
    const Atom xdndEnter = XInternAtom (d, "XdndEnter", False);
    const Atom xdndPosition = XInternAtom (d, "XdndPosition", False);
    const Atom xdndStatus = XInternAtom (d, "XdndStatus", False);
    const Atom xdndLeave = XInternAtom (d, "XdndLeave", False);
    const Atom xdndDrop = XInternAtom (d, "XdndDrop", False);
    const Atom xdndFinished = XInternAtom (d, "XdndFinished", False);
    const Atom xdndSelection = XInternAtom (d, "XdndSelection", False);
    const Atom xdndTypeList = XInternAtom (d, "XdndTypeList", False);
    const Atom actionCopy = XInternAtom (d, "XdndActionCopy", False);
    const Atom uriList = XInternAtom (d, "text/uri-list", False);
    /* The property on this window into which the drag source puts the converted data. */
    const Atom dataProperty = XInternAtom (d, "VELTRANE_DROP", False);

    /* Xlib takes 32-bit property data as an array of C longs, even where a long has 64 bits. The
       property is set before mapping, so a source that finds the window on screen also finds that
       it accepts drops. */
    const long version = 5;
    XChangeProperty (d, w, xdndAware, XA_ATOM, 32, PropModeReplace, (const unsigned char*) &version, 1);
    /* The structure mask brings the MapNotify that triggers the ready file. Client messages and
       SelectionNotify arrive without being selected. */
    XSelectInput (d, w, StructureNotifyMask | PropertyChangeMask);
    XMapRaised (d, w);
    XFlush (d);

    Window source = None;
    /* Kept from XdndEnter to the XdndPosition messages after it, which do not repeat the types on
       offer. */
    int offersUris = 0;
    for (;;)
    {
        XEvent e;
        XNextEvent (d, &e);

        if (e.type == MapNotify)
        {
            char ready[4096];
            snprintf (ready, sizeof ready, "%s.ready", out);
            FILE* f = fopen (ready, "w");
            if (f != NULL)
                fclose (f);
        }
        else if (e.type == ClientMessage && e.xclient.message_type == xdndEnter)
        {
            source = (Window) e.xclient.data.l[0];
            /* Cleared so that an earlier drag over the window does not decide about this one. */
            offersUris = 0;
            /* The message has room for three types. Bit 0 says there are more, and then the full
               list is a property on the source's window. The three in the message are looked at in
               either case. */
            if ((e.xclient.data.l[1] & 1) != 0)
            {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = NULL;
                if (XGetWindowProperty (d, source, xdndTypeList, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
                    && data != NULL)
                {
                    /* Format 32 items come back as longs, the size of an Atom, so the data can be
                       indexed as Atoms. */
                    for (unsigned long i = 0; i < count; ++i)
                        offersUris |= ((Atom*) data)[i] == uriList;
                    XFree (data);
                }
            }
            for (int i = 2; i < 5; ++i)
                offersUris |= (Atom) e.xclient.data.l[i] == uriList;
        }
        else if (e.type == ClientMessage && e.xclient.message_type == xdndPosition)
        {
            source = (Window) e.xclient.data.l[0];
            /* Bit 0 accepts the drop and bit 1 asks for position messages to go on, so 3 is yes
               and 2 is no. The zero rectangle names no area in which the source could stay silent,
               and the action is None with a refusal. */
            sendToSource (d, source, w, xdndStatus, offersUris ? 3 : 2, 0, 0, offersUris ? (long) actionCopy : None);
        }
        else if (e.type == ClientMessage && e.xclient.message_type == xdndLeave)
        {
            source = None;
        }
        else if (e.type == ClientMessage && e.xclient.message_type == xdndDrop)
        {
            source = (Window) e.xclient.data.l[0];
            /* Only asks for the data, which arrives later as a SelectionNotify. The time is the
               one given in the drop message, so that the request refers to this drag's ownership
               of the selection. */
            XConvertSelection (d, xdndSelection, uriList, dataProperty, w, (Time) e.xclient.data.l[2]);
            XFlush (d);
        }
        else if (e.type == SelectionNotify && e.xselection.property != None)
        {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = NULL;
            /* The length is in units of four bytes, so up to 262,144 bytes are read. True deletes
               the property after a full read, which tells the owner that the data was taken.
               Format 8 means that count is a number of bytes, as firstFilePath needs. */
            if (XGetWindowProperty (d, w, dataProperty, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after, &data) != Success
                || data == NULL || format != 8)
                return 1;

            char* path = firstFilePath ((const char*) data, count);
            XFree (data);
            /* Sent for a bad list too, with 0 and no action, and before the exit below, so that
               the source is not left waiting for the end of the drag. */
            sendToSource (d, source, w, xdndFinished, path != NULL ? 1 : 0, path != NULL ? (long) actionCopy : None, 0, 0);
            if (path == NULL)
                return 1;

            FILE* in = fopen (path, "rb");
            FILE* copy = fopen (out, "wb");
            if (in == NULL || copy == NULL)
                return 1;
            char buffer[4096];
            size_t n;
            /* The last block is usually shorter than the buffer, so only the n bytes just read are
               written. An empty file ends the loop at once and leaves an empty copy. */
            while ((n = fread (buffer, 1, sizeof buffer, in)) > 0)
                fwrite (buffer, 1, n, copy);
            fclose (in);
            fclose (copy);
            /* Printed after the copy has been flushed and closed, so whoever reads the path can
               open OUT straight away. */
            printf ("%s\n", path);
            free (path);
            XCloseDisplay (d);
            return 0;
        }
        else if (e.type == SelectionNotify)
        {
            /* A property of None is how a selection owner says that it could not convert the data
               to the type asked for. */
            return 1;
        }
    }
}
