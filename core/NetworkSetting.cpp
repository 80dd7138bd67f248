#include "core/NetworkSetting.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "catalogue/ModelRules.h"
#include "lan/ArpFrame.h"
#include "model/AddressText.h"

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int kWritePauseMs = 350;

struct AddressRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The unicast ranges a camera may take: 1.0.0.1-126.255.255.254, 128.0.0.1-191.255.255.254,
// 192.0.0.1-223.255.255.254.
constexpr AddressRange kCameraRanges[] = {
    {0x01000001u, 0x7EFFFFFEu},
    {0x80000001u, 0xBFFFFFFEu},
    {0xC0000001u, 0xDFFFFFFEu},
};

void Refuse(CoreSink& sink, FailureCode code, int row = -1) {
    CoreFailure failure;
    failure.code = code;
    failure.row = row;
    sink.Failure(failure);
}

// A setting's progress to the sink, with its new address.
struct SettingStatus {
    CoreSink& sink;
    const std::string& address;
    void operator()(StatusCode code, int count = 0) const {
        CoreStatus reported;
        reported.code = code;
        reported.count = count;
        reported.address = address;
        sink.Status(reported);
    }
};

}  // namespace

std::optional<FailureCode> CheckSettingAddresses(std::uint32_t address, std::uint32_t mask,
                                                 std::uint32_t gateway) {
    if (address == 0 || address == kAllOnes) return FailureCode::BadAddress;
    bool inRange = false;
    for (const auto& range : kCameraRanges) {
        if (address >= range.first && address <= range.last) inRange = true;
    }
    if (!inRange) return FailureCode::BadAddress;
    if (mask == 0 || mask == kAllOnes) return FailureCode::BadAddressOrMask;
    // One run of one bits from the top: a mask with holes describes no subnet a router or a PC
    // shares with the camera.
    const std::uint32_t hostBits = ~mask;
    if ((hostBits & (hostBits + 1)) != 0) return FailureCode::BadAddressOrMask;
    // Host part all zeros or all ones.
    if ((address | mask) == mask || (address | mask) == kAllOnes)
        return FailureCode::BadAddressOrMask;
    if (gateway != 0 && ((gateway | mask) == mask || (gateway | mask) == kAllOnes))
        return FailureCode::BadGatewayOrMask;
    if (gateway == address) return FailureCode::BadAddressOrGateway;
    if (gateway != 0 && (gateway & mask) != (address & mask))
        return FailureCode::BadAddressOrGateway;
    return std::nullopt;
}

std::optional<FailureCode> CheckSettingPassword(const std::string& password) {
    if (password.empty()) return FailureCode::NoPassword;
    if (password.size() > kMaxPasswordBytes) return FailureCode::PasswordTooLong;
    return std::nullopt;
}

SettingPreparation PrepareNetworkSetting(CameraTable& table, CoreSink& sink, NicTable& nics,
                                         const SettingRequest& request) {
    const SettingPreparation rejected{std::nullopt, SettingOutcome::Rejected};
    const int row = request.row;
    if (row < 0 || row >= table.m_nCameraCount || row >= kCameraRows) {
        Refuse(sink, FailureCode::NoCameraSelected);
        return rejected;
    }
    CAMERA_INFO& info = table.m_cameraTable[row];
    const std::string model = FieldText(info.szModel);
    if (!IsSettingSupported(model.c_str())) {
        Refuse(sink, FailureCode::SettingUnsupported, row);
        return rejected;
    }
    if (const auto refusal = CheckSettingPassword(request.password)) {
        Refuse(sink, *refusal, row);
        return rejected;
    }
    const std::uint32_t address = request.address;
    const std::uint32_t mask = request.mask;
    const std::uint32_t gateway = request.gateway;
    if (const auto refusal = CheckSettingAddresses(address, mask, gateway)) {
        Refuse(sink, *refusal, row);
        return rejected;
    }

    // The camera keeps its present address until the last write, so the PC must reach it there
    // by its MAC address; the entry stays even when the user cancels.
    // Written in the camera's turn: never while another camera of the same address is asked.
    // A row always holds the address and MAC its answer came from.
    if (info.dwIp != 0) {
        const AddressTurns::Turn turn = nics.Turns().Take(info.dwIfIndex, info.dwIp);
        nics.AddStaticArpEntry(info.dwIp, info.bMac, info.dwIfIndex);
    }

    SettingQuestion question;
    question.row = row;
    question.address = address;
    question.mask = mask;
    question.gateway = gateway;
    if (!sink.Confirm(question)) return {std::nullopt, SettingOutcome::Declined};

    SettingPlan plan;
    plan.row = row;
    plan.address = address;
    plan.mask = mask;
    plan.gateway = gateway;
    plan.currentAddress = info.dwIp;
    plan.cameraMac = info.bMac;
    plan.ifIndex = info.dwIfIndex;
    if (const NIC_INFO* nic = nics.FindSlot(info.dwIfIndex)) plan.interfaceAddress = nic->dwIp;
    SettingPreparation confirmed;
    confirmed.plan = plan;
    return confirmed;
}

SettingOutcome ExecuteNetworkSetting(const SettingPlan& plan, CameraTable& table,
                                     const SettingPorts& ports) {
    CoreSink& sink = ports.sink;
    const std::string ipText = Ipv4Text(plan.address);
    const SettingStatus status{sink, ipText};
    const auto fail = [&](FailureCode code, const std::string& mac = {}, int seconds = 0) {
        CoreFailure failure;
        failure.code = code;
        failure.row = plan.row;
        failure.address = ipText;
        failure.mac = mac;
        failure.seconds = seconds;
        sink.Failure(failure);
    };

    // Before anything is written: does another device hold the new address already? The
    // camera's own present address needs no check.
    if (plan.address != plan.currentAddress) {
        status(StatusCode::CheckingAddress);
        std::unique_ptr<ArpSocket> socket = ports.arp.Open(plan.ifIndex);
        if (!socket) {
            status(StatusCode::Restore);
            fail(FailureCode::AddressNotChecked);
            return SettingOutcome::AddressNotChecked;
        }
        // The PC itself does not answer its own probes, so its own address is looked at here.
        std::optional<MacAddress> holder;
        if (plan.address == plan.interfaceAddress) {
            holder = socket->InterfaceMac();
        } else {
            holder = FindAddressHolder(*socket, ports.clock, plan.address, plan.cameraMac,
                                       ports.stop, ports.timing);
        }
        if (holder) {
            status(StatusCode::Restore);
            fail(FailureCode::AddressInUse, MacText(*holder));
            return SettingOutcome::AddressInUse;
        }
    }
    if (const std::optional<SettingOutcome> unwritten = WriteNewAddress(plan, table, ports))
        return *unwritten;
    return WatchForMovedCamera(plan, ports);
}

std::optional<SettingOutcome> WriteNewAddress(const SettingPlan& plan, CameraTable& table,
                                              const SettingPorts& ports) {
    CoreSink& sink = ports.sink;
    const std::string ipText = Ipv4Text(plan.address);
    const SettingStatus status{sink, ipText};
    if (ports.stop.load()) {
        status(StatusCode::Restore);
        return SettingOutcome::Abandoned;
    }

    // The writes go to the camera's present address, from its own interface; whatever was
    // added for them goes when they are done, however they end. From here to the last write
    // the camera holds its turn, and its entry is written again in it: another camera of the
    // same address may have been asked while the question was open.
    AddressTurns::Turn turn;
    if (ports.nics != nullptr && plan.currentAddress != 0) {
        turn = ports.nics->Turns().Take(plan.ifIndex, plan.currentAddress);
        ports.nics->AddStaticArpEntry(plan.currentAddress, plan.cameraMac, plan.ifIndex,
                                      NicTable::Flush::Keep);
    }
    struct ReachForWrites {
        CameraReach* reach;
        bool release;
        ~ReachForWrites() {
            if (reach != nullptr && release) reach->ReleaseAll();
        }
    } reachForWrites{ports.reach, ports.releaseReach};
    // A camera its own interface cannot reach gets no write at all: the routes would take the
    // writes, and the password in them, out of another interface.
    if (ports.reach != nullptr) {
        const ReachOutcome reached = ports.reach->Prepare(table.m_cameraTable[plan.row]).outcome;
        if (reached == ReachOutcome::NotAllowed) {
            CoreFailure failure;
            failure.code = FailureCode::TemporaryAddressNotAllowed;
            failure.row = plan.row;
            sink.Failure(failure);
        }
        if (const std::optional<NotReachedReason> reason = NotReachedReasonOf(reached)) {
            status(StatusCode::Restore);
            if (ports.stop.load()) return SettingOutcome::Abandoned;
            CoreFailure failure;
            failure.code = FailureCode::SettingNotReached;
            failure.row = plan.row;
            failure.notReached = *reason;
            sink.Failure(failure);
            return SettingOutcome::NotReached;
        }
    }

    const std::string maskText = Ipv4Text(plan.mask);
    const std::string gatewayText = Ipv4Text(plan.gateway);
    const std::string writes[kSettingWriteCount] = {
        "network.interface.dhcp.status=off",        "network.interface.ip=" + ipText,
        "network.interface.subnetmask=" + maskText, "network.gateway(ipv4)=" + gatewayText,
        "network.interface.status=restart",
    };
    for (int i = 0; i < kSettingWriteCount; ++i) {
        status(StatusCode::SettingProgress, i + 1);
        // A failed write has already been reported by the request itself.
        const WriteAnswer answer = ports.write(writes[i]);
        if (answer != WriteAnswer::Confirmed) {
            status(StatusCode::Restore);
            return answer == WriteAnswer::Refused ? SettingOutcome::WriteRefused
                                                  : SettingOutcome::WriteFailed;
        }
    }
    if (ports.reach != nullptr && ports.releaseReach) ports.reach->ReleaseAll();
    // The camera has left its present address.
    turn.Release();

    CAMERA_INFO& info = table.m_cameraTable[plan.row];
    SetCameraIp(info, plan.address);
    info.nPrefixLen = std::popcount(plan.mask);
    SetCameraGateway(info, plan.gateway);
    // As the camera now answers when asked.
    CopyText(info.szDhcp, "off");
    info.nDhcpState = CAMERA_INFO::kDhcpOff;
    // What the setting wrote is the camera's own now; an unvouched version stays so.
    info.nUnvouched &= ~(CAMERA_INFO::kUnvouchedGateway | CAMERA_INFO::kUnvouchedDhcp);
    sink.RowChanged(plan.row, info);

    return std::nullopt;
}

SettingOutcome WatchForMovedCamera(const SettingPlan& plan, const SettingPorts& ports) {
    CoreSink& sink = ports.sink;
    const std::string ipText = Ipv4Text(plan.address);
    const SettingStatus status{sink, ipText};
    const auto fail = [&](FailureCode code, int seconds) {
        CoreFailure failure;
        failure.code = code;
        failure.row = plan.row;
        failure.address = ipText;
        failure.seconds = seconds;
        sink.Failure(failure);
    };
    // A fresh socket, so that nothing heard before the restart counts.
    std::unique_ptr<ArpSocket> socket = ports.arp.Open(plan.ifIndex);
    if (!socket) {
        status(StatusCode::CameraNotWatched);
        return SettingOutcome::NotWatched;
    }
    status(StatusCode::WaitingForCamera);
    switch (WatchForCamera(*socket, ports.clock, plan.address, plan.cameraMac, ports.returnWaitMs,
                           ports.stop, ports.timing)) {
        case CameraWatch::Seen:
            status(StatusCode::CameraAnswers);
            return SettingOutcome::Verified;
        case CameraWatch::Stopped:
            status(StatusCode::Restore);
            return SettingOutcome::WaitStopped;
        case CameraWatch::TimedOut:
            break;
    }
    status(StatusCode::Restore);
    fail(FailureCode::CameraNotBack, (ports.returnWaitMs + 999) / 1000);
    return SettingOutcome::NotBack;
}

std::function<WriteAnswer(const std::string&)> CameraWriter(CameraApi& api, int row) {
    // One answer buffer, cleared once, for all five writes.
    auto answer = std::make_shared<std::array<char, 1024>>();
    return [&api, row, answer](const std::string& parameter) {
        return api.SendSettingWrite(row, parameter.c_str(), answer->data(), answer->size(),
                                    kWritePauseMs);
    };
}

SettingOutcome RunNetworkSetting(CameraApi& api, CameraTable& table, CoreSink& sink, NicTable& nics,
                                 ArpNetwork& arp, Clock& watchClock, const SettingRequest& request,
                                 int returnWaitMs, CameraReach* reach,
                                 const std::atomic<bool>* stop) {
    const SettingPreparation prepared = PrepareNetworkSetting(table, sink, nics, request);
    if (!prepared.plan) return prepared.ending;
    const SettingPlan& plan = *prepared.plan;
    api.SetPassword(request.password);
    const std::atomic<bool> neverStop{false};
    const std::atomic<bool>& stopping = stop != nullptr ? *stop : neverStop;
    SettingPorts ports{sink, arp, watchClock, CameraWriter(api, plan.row), stopping};
    ports.returnWaitMs = returnWaitMs;
    ports.reach = reach;
    ports.nics = &nics;
    sink.StateChanged(CoreState::Setting);
    const SettingOutcome outcome = ExecuteNetworkSetting(plan, table, ports);
    sink.StateChanged(CoreState::Idle);
    return outcome;
}
