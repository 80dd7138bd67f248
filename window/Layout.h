#pragma once

#include "window/ControlIds.h"

// The main window's right-hand column on resizing, in the layout's pixels (drawn at dialog base
// units of 6 x 13): each control keeps its height and its top, and its left edge stays `offset`
// pixels left of the client area's right edge.
struct RightColumnControl {
    int id;
    int offset;
};
inline constexpr RightColumnControl kRightColumn[] = {
    {kControlSearch, 185},    {kControlCancelSearch, 102}, {kControlPasswordLabel, 161},
    {kControlPassword, 162},  {kControlIpLabel, 183},      {kControlIpAddress, 185},
    {kControlMaskLabel, 183}, {kControlSubnetMask, 185},   {kControlGatewayLabel, 183},
    {kControlGateway, 185},   {kControlSetting, 185},      {kControlStatus, 183},
    {kControlOk, 138},
};
