#pragma once

// Winsock must be started before the first socket call of the process. The adapters start it
// themselves, once, so that nothing above them needs to know.
void EnsureWinsockStarted();
