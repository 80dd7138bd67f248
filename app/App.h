#pragma once

// The application: starts the socket library and runs the main window once.
class CTr_g2_ip_searchApp {
  public:
    // Runs the program; false in every case, so the program ends when it returns.
    bool InitInstance();
};
