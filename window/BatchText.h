#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/Batch.h"
#include "model/CameraInfo.h"

// The words of a batch as both windows show them, in one language: the status line while its
// addresses are checked, the one confirmation of its whole plan, the box that refuses it, and
// the one box at its end.

// The confirmation of a plan: a sentence, then one line per camera (its model, its MAC, its
// present address and its new one) under the column headers, then the mask and the gateway
// once, then OK and Cancel. A window shows the lines in a list that scrolls when they are many.
struct BatchConfirmation {
    std::string caption;
    std::string heading;
    // The list's accessible name, and its four column headers.
    std::string listName;
    std::array<std::string, 4> headers;
    std::vector<std::array<std::string, 4>> lines;
    // "Subnet Mask: 255.255.255.0" and "Default Gateway: 192.168.0.1".
    std::string maskLine;
    std::string gatewayLine;
    std::string ok;
    std::string cancel;

    // The whole of it as one text, the lines as "model  MAC  present -> new" (what a reader
    // hears as the dialog's description, and what a test compares).
    std::string WholeText() const;
};

// "Checking the addresses of 3 cameras ..."
std::string BatchCheckingText(int cameras, int lang);

BatchConfirmation MakeBatchConfirmation(const BatchPlan& plan, const CameraTable& table, int lang);

// The box of a plan that cannot go: a heading, then one line per camera refused, with its
// reason (ten lines, then "and N more"), as the search's box names the cameras it could not ask.
std::string BatchRefusalText(const BatchPlan& plan, const CameraTable& table, int lang);

// The one box at the end: how many cameras answer at their new addresses, then one line per
// camera that did not (ten lines, then "and N more"). `returnWaitSeconds`: how long a camera
// was waited for. The table's rows name the cameras, with the addresses the list shows.
std::string BatchReportText(const BatchReport& report, const BatchPlan& plan,
                            const CameraTable& table, int returnWaitSeconds, int lang);
