#pragma once

#include "support/FakeClipboard.h"
#include "support/FakeShell.h"
#include "support/FakeSocketLibrary.h"
#include "support/Fakes.h"
#include "window/DialogPresenter.h"

// What a main window under test works with instead of the machine's own: a kernel table of two
// interfaces (3 and 4), a capture adapter, a search's sockets, a browser, a clipboard and a
// socket library, all in memory.
struct DialogFakes {
    DialogFakes() {
        net.Connect(
            {{FakeNetTables::Address(10, 1, 0, 5), 3}, {FakeNetTables::Address(10, 2, 0, 5), 4}});
    }
    DialogServices Services() {
        DialogServices services;
        services.netTables = &net;
        services.captureDriver = &capture;
        services.datagramSockets = &datagrams;
        services.shell = &shell;
        services.clipboard = &clipboard;
        services.socketLibrary = &sockets;
        return services;
    }

    FakeNetTables net;
    FakeCaptureDriver capture;
    FakeDatagramSockets datagrams;
    FakeShell shell;
    FakeClipboard clipboard;
    FakeSocketLibrary sockets;
};
