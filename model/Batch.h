#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/AddressText.h"
#include "model/CoreSink.h"
#include "model/Outcomes.h"

// A site commissioned at once: several cameras of the list set in one go. The batch is a list
// of one-camera settings, checked as a whole before anything is written, written side by side
// (cameras that share one present address one after the other) and watched for at their new
// addresses side by side. Addresses are numbers in host order, as in SettingRequest.

// One camera of a batch: the row the search listed it in and what it is to become.
struct BatchLine {
    int row = -1;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    // The plan file's line it came from (1 is the file's first line); 0 when none.
    int sourceLine = 0;
};

// Several cameras given consecutive addresses: the first row gets `first`, each later one the
// next free address upward. Taken addresses are skipped: the PC's, a listed camera's that stays
// there, one a device answers the probe for, the gateway, the network and broadcast addresses.
struct BatchRange {
    std::vector<int> rows;  // in list order
    std::uint32_t first = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
};

// Why a line of a batch cannot go. A batch with any line that cannot go writes nothing.
enum class BatchCheck {
    Ok,
    LineRefused,     // the one-camera checks refused it: `failure` says which
    SameCamera,      // its camera (by MAC) is on line `otherLine` too
    SameNewAddress,  // line `otherLine` gives the same new address
    HeldByPc,        // the PC holds the new address
    HeldByCamera,    // camera row `holderRow`, listed and not moved by the batch, holds it
    HeldByDevice,    // a device (`holderMac`) answered the probe for it
    NotProbed,       // its interface could not be probed
    Cycle,           // it takes the address of a camera that takes its own (`otherLine` ...)
    PastSubnet,      // a range ran past the subnet before this camera had an address
};

struct BatchVerdict {
    BatchCheck check = BatchCheck::Ok;
    FailureCode failure = FailureCode::BadAddress;  // for LineRefused
    int otherLine = -1;                             // an index into the plan's lines
    int holderRow = -1;
    MacAddress holderMac{};
};

// A batch after its checks: the lines in the user's order, and a verdict for each.
struct BatchPlan {
    std::vector<BatchLine> lines;
    std::vector<BatchVerdict> verdicts;

    bool Accepted() const {
        if (lines.empty() || verdicts.size() != lines.size()) return false;
        for (const BatchVerdict& verdict : verdicts)
            if (verdict.check != BatchCheck::Ok) return false;
        return true;
    }
};

// How one camera of a batch ended.
struct BatchCameraResult {
    int row = -1;
    // The setting outcomes; Abandoned with `started` false for a camera that never began
    // (the batch was cancelled or closed first).
    SettingOutcome outcome = SettingOutcome::Abandoned;
    bool started = false;
    // What went wrong, when something did (the first failure its setting reported).
    bool hasFailure = false;
    CoreFailure failure;
    // Its line's verdict from the checks run before the writes: a batch they refused wrote
    // nothing, and each camera says why here.
    BatchVerdict verdict;
};

// The whole batch, one result per line of the plan, in the plan's order.
struct BatchReport {
    std::vector<BatchCameraResult> cameras;

    int CountVerified() const {
        int verified = 0;
        for (const BatchCameraResult& camera : cameras)
            if (camera.outcome == SettingOutcome::Verified) ++verified;
        return verified;
    }
    bool AllVerified() const {
        return !cameras.empty() && CountVerified() == static_cast<int>(cameras.size());
    }
};
