#pragma once

// How the core's runs end, as every front-end reads them.

// How a search went: Completed also with no camera found; Partial when an interface went
// without its socket (another program holds the port there); Failed when nothing could be heard
// (the capture could not start) or the search did not start. The reasons went to the sink.
enum class SearchOutcome { Completed, Partial, Failed };

// How a setting went.
enum class SettingOutcome {
    Rejected,           // a check before the question refused it; nothing asked, nothing written
    Declined,           // the question was answered no (or could not be asked); nothing written
    AddressInUse,       // another device answered for the new address; nothing written
    AddressNotChecked,  // the interface could not be probed; nothing written
    Abandoned,          // stopped before the first write; nothing written
    NotReached,         // the camera's own interface cannot reach it; nothing written
    WriteRefused,       // the camera refused a write (its password, or another reason); the
                        // row keeps its values
    WriteFailed,        // a write got no answer (no connection, or none came); the row keeps
                        // its values
    Verified,           // the camera answered at its new address
    NotBack,            // it did not within the wait
    NotWatched,         // written, but the interface could not be watched
    WaitStopped,        // written; the wait was ended early (the core was stopped)
};
