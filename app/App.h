#pragma once

#include "platform/System.h"

// The application: starts the socket library and runs the main window once.
class CTr_g2_ip_searchApp {
  public:
    explicit CTr_g2_ip_searchApp(SocketLibrary& sockets = SystemSocketLibrary())
        : m_sockets(sockets) {}
    // Runs the program; false in every case, so the program ends when it returns.
    bool InitInstance();

  private:
    SocketLibrary& m_sockets;
};
