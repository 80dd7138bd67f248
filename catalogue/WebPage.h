#pragma once

#include <string>

// The target handed to the browser for a camera: the model's page on the camera's address.
// Only the "TR-G2" page carries a scheme ("https://"); every other target is the bare address,
// optionally followed by a path, which the launcher opens as http.
std::string BuildWebPageTarget(const char* model, const char* ip);
