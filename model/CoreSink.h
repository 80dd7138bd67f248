#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/CameraInfo.h"

// What the core is asked to do, as values, and what it reports back, through one sink. The
// window and the command-line tool are two adapters of the sink; neither the search nor the
// setting knows which one it talks to.

// The longest admin password taken, in bytes: the longest request a camera is sent (a setting's
// mask write with its credentials in Base64) still fits its buffer with it.
inline constexpr std::size_t kMaxPasswordBytes = 512;

// A search: the password for the detail queries (empty: no details) and, when not empty, the
// kernel names of the interfaces the search may take (the rest of the selection is left out).
struct SearchRequest {
    std::string password;
    std::vector<std::string> interfaces;
    // A camera on a subnet the PC has no address in is asked through a temporary address on its
    // interface; false asks it as the routes say.
    bool temporaryAddresses = true;
};

// A setting of camera row `row`: its new address, mask and gateway (host order, first field
// most significant) and the password the camera's writes carry.
struct SettingRequest {
    int row = -1;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::string password;
};

// The writes of one setting: DHCP off, address, mask, gateway, restart.
inline constexpr int kSettingWriteCount = 5;

// What the core is busy with. A search goes Searching -> Completing -> Idle; a setting goes
// Setting -> Idle.
enum class CoreState { Searching, Completing, Setting, Idle };

enum class StatusCode {
    Clear,             // nothing to say
    CamerasDetected,   // count: the cameras listed
    VersionFailed,     // a camera did not tell its version
    NoInterface,       // no interface to search on, and nothing found
    CheckingAddress,   // address: the new address is being probed
    SettingProgress,   // count: the write under way, 1 to kSettingWriteCount
    WaitingForCamera,  // address: the camera restarts there
    CameraAnswers,     // address: it answered there
    CameraNotWatched,  // address: written, but the interface could not be watched
    Restore,           // the setting ended early: the status before it applies again
    BatchProgress,     // count of total: the cameras of a batch that have ended
};

struct CoreStatus {
    StatusCode code = StatusCode::Clear;
    int count = 0;
    std::string address;
    // A search's notes beside its status: a camera found no free row of the list, and how many
    // connected interfaces found no slot of the search.
    bool listFull = false;
    int interfacesLeftOut = 0;
    // A batch's size beside its count.
    int total = 0;

    bool operator==(const CoreStatus&) const = default;
};

// Why a camera could not be reached through the interface its answer came in on; it is then
// neither asked nor written to.
enum class NotReachedReason {
    HeldElsewhere,          // another network of the PC holds its address
    NoFreeAddress,          // no free address on its subnet
    InterfaceGone,          // its interface is gone
    TemporaryAddressesOff,  // it needs a temporary address, and they are switched off
    NoAddressAdded,         // no address or route could be added to its interface
};

enum class FailureCode {
    // A camera could not be reached: row, model, ip and socketError tell which and why.
    ConnectFailed,
    // A setting write was refused: for the password, or for another reason.
    SettingRefusedPassword,
    SettingRefused,
    // The raw capture: adapters not listed, the library failed, an adapter taken, or one that
    // could not be opened.
    CaptureListFailed,
    CaptureFailed,
    CaptureInUse,
    CaptureOpenFailed,
    // The search's port could not be taken on the PC's address `address` (socketError says why):
    // the search goes on without that interface.
    SearchPortTaken,
    // The setting's checks before anything is sent.
    NoCameraSelected,
    SettingUnsupported,
    NoPassword,
    BadAddress,
    BadAddressOrMask,
    BadGatewayOrMask,
    BadAddressOrGateway,
    // The password is longer than kMaxPasswordBytes: nothing is sent.
    PasswordTooLong,
    // The setting's probe and wait: address (the new one), mac (the holder), seconds.
    AddressNotChecked,
    AddressInUse,
    CameraNotBack,
    // A camera on a subnet the PC has no address in could not be given one: the program lacks
    // the right to add an address to its interface.
    TemporaryAddressNotAllowed,
    // A camera refused the password of its detail questions (its answer was a 401).
    DetailsNotRead,
    // A camera not asked at all (row, model, ip, notReached): the interface its answer came in
    // on cannot reach it, and no question goes out of another one.
    CameraNotAsked,
    // A setting that wrote nothing, for the same reasons (row, notReached).
    SettingNotReached,
    // Why else a camera's questions got no value (row, model and ip tell which camera): it took
    // the connection but said nothing within the wait (socketError 10060, a timeout); it ended the
    // connection before its answer was whole (a reset, or a close without a byte); its answer
    // was none to the question (bytes that are no answer, or more than is read); it refused
    // the question (a 500), not for the password.
    NoAnswer,
    ConnectionLost,
    AnswerNotUnderstood,
    QuestionRefused,
    // A camera's questions as a whole took longer than their bound (seconds): the question in
    // flight was ended and the rest were not sent.
    CameraGivenUp,
};

struct CoreFailure {
    FailureCode code = FailureCode::ConnectFailed;
    int row = -1;       // the camera row concerned, -1 for none
    std::string model;  // its model and present address
    std::string ip;
    // The socket error's code, in Winsock's numbering on every system (10061: the connection
    // refused); 0 for none. The front-ends name it.
    int socketError = 0;
    std::string address;  // a setting's new address
    std::string mac;      // the device that holds it
    int seconds = 0;      // how long the camera was waited for
    NotReachedReason notReached = NotReachedReason::NoAddressAdded;
};

// The question before a setting's writes: the new values as the user typed them.
struct SettingQuestion {
    int row = -1;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
};

// Called from the thread the core runs on (the search and setting workers included); an
// adapter that owns widgets marshals to its own thread.
class CoreSink {
  public:
    virtual ~CoreSink() = default;
    // Row `index` of the camera table is new or differs from what was last reported.
    virtual void RowChanged(int index, const CAMERA_INFO& row) = 0;
    virtual void StateChanged(CoreState state) = 0;
    virtual void Status(const CoreStatus& status) = 0;
    // Yes (true) lets the setting go on.
    virtual bool Confirm(const SettingQuestion& question) = 0;
    virtual void Failure(const CoreFailure& failure) = 0;
};
